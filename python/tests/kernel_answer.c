/* Answers kernel requests read from files as a C caller does: for each file
 * named, the file's bytes go to qz_kernel_execute_json on one context, and
 * the program prints "R <length>\n<response>\n" or, for a refused request,
 * "E <length>\n<last error>\n". The Python tests compare their own answers
 * with these. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "quorlin.h"

/* The whole file as a NUL-terminated text; NULL when it cannot be read. */
static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  char* text = NULL;
  size_t size = 0;
  size_t capacity = 0;
  if (!file) return NULL;
  for (;;) {
    if (size + 4096 + 1 > capacity) {
      char* grown;
      capacity = (size + 4096 + 1) * 2;
      grown = realloc(text, capacity);
      if (!grown) break;
      text = grown;
    }
    {
      size_t read = fread(text + size, 1, 4096, file);
      size += read;
      if (read < 4096) {
        text[size] = '\0';
        fclose(file);
        return text;
      }
    }
  }
  free(text);
  fclose(file);
  return NULL;
}

static void print_part(char kind, const char* text) {
  printf("%c %lu\n%s\n", kind, (unsigned long)strlen(text), text);
}

int main(int argc, char** argv) {
  QZ_Context* context = qz_context_create();
  int i;
  int status = 0;
  for (i = 1; i < argc; ++i) {
    char* request = read_file(argv[i]);
    char* response;
    if (!request) {
      fprintf(stderr, "cannot read %s\n", argv[i]);
      status = 1;
      continue;
    }
    response = qz_kernel_execute_json(context, request);
    if (response) {
      print_part('R', response);
    } else {
      char* error = qz_context_last_error(context);
      print_part('E', error ? error : "");
      qz_string_free(error);
    }
    qz_string_free(response);
    free(request);
  }
  qz_context_free(context);
  return status;
}
