/* A process may fork whatever its threads are doing, and the child answers
 * like its parent: the library builds its process-wide tables while it is
 * loaded, so no thread can be halfway through building one when the process
 * forks.
 *
 * Two checks. First, every guard of a table built once (the _ZGV symbols of
 * the library's symbol table) already reads as built when main starts, before
 * any call. Second, the program runs itself again, several times, each a
 * fresh process whose library has never been called: there four threads make
 * their first calls while the main thread forks at a different moment each
 * time, and each child makes the same calls under an alarm and must give the
 * same answers as the threads did. A child that inherited a table half built
 * would wait forever for the thread that was building it.
 *
 * Arguments other than --round N (ctest passes none, the CI's memcheck
 * passes a GoogleTest flag) are ignored. */
#define _GNU_SOURCE
#include <elf.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "quorlin.h"

enum {
  kThreads = 4,
  kRounds = 10,
  kChildrenPerRound = 3,
  /* A child answers in milliseconds; the alarm only ends one that hangs. */
  kChildSeconds = 5,
};

/* Kernel requests whose operations between them reach every kind of table:
 * the operation table, record and status-word schemas, SHA-256, the TeX
 * forms, the algebraic-structure tables and ICU's character properties and
 * case mapping. */
static const char* const kRequestFiles[] = {
    "B-SEMANTIC_HASH-0.json",          "B-RENDER_TEX-0.json",          "A-STRUCTURE_CLOSURE-0.json",
    "A-SUPPORTS_STRUCTURE-0.json",     "C-COMPOSE_ERROR_COMPONENTS-0.json", "E-DEBUG_PROJECT-0.json",
    "F-AUDIT_BUNDLE-0.json",           "F-LEGACY_CORE-0.json",         "A-UNITS-0.json",
    "C-INTERVAL-0.json",               "D-PLAN_GENERATION-0.json",     "F-LEGACY_MATH_SEMANTICS-0.json",
    "C-PROPAGATE_ERROR_GRAPH-0.json",  "E-ASSEMBLE_PROVENANCE-0.json",
};
enum { kRequests = sizeof kRequestFiles / sizeof kRequestFiles[0] };
static char* requests[kRequests];

/* ---- every guard already set at load -------------------------------- */

struct Library {
  const char* path;
  ElfW(Addr) base;
};

static int find_library(struct dl_phdr_info* info, size_t size, void* data) {
  struct Library* library = data;
  (void)size;
  if (info->dlpi_name && strstr(info->dlpi_name, "libquorlin.so")) {
    library->path = info->dlpi_name;
    library->base = info->dlpi_addr;
    return 1;
  }
  return 0;
}

/* The number of guards that read as not yet built, the number checked in
 * `*checked`; -1 when the library or its symbol table cannot be read. */
static int unbuilt_guards(int* checked) {
  struct Library library = {NULL, 0};
  struct stat status;
  const unsigned char* image;
  const ElfW(Ehdr)* header;
  const ElfW(Shdr)* sections;
  int unbuilt = 0;
  int tables = 0;
  int fd;
  int i;
  *checked = 0;
  dl_iterate_phdr(find_library, &library);
  if (!library.path || (fd = open(library.path, O_RDONLY)) < 0) return -1;
  if (fstat(fd, &status) != 0 || (size_t)status.st_size < sizeof(ElfW(Ehdr))) {
    close(fd);
    return -1;
  }
  image = mmap(NULL, (size_t)status.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (image == MAP_FAILED) return -1;
  header = (const ElfW(Ehdr)*)image;
  sections = (const ElfW(Shdr)*)(image + header->e_shoff);
  for (i = 0; i < header->e_shnum; ++i) {
    const ElfW(Shdr)* table = &sections[i];
    const ElfW(Sym)* symbols;
    const char* names;
    size_t count;
    size_t s;
    if (table->sh_type != SHT_SYMTAB) continue;
    ++tables;
    symbols = (const ElfW(Sym)*)(image + table->sh_offset);
    names = (const char*)(image + sections[table->sh_link].sh_offset);
    count = table->sh_size / sizeof(ElfW(Sym));
    for (s = 0; s < count; ++s) {
      const ElfW(Sym)* symbol = &symbols[s];
      const char* name = names + symbol->st_name;
      /* The first byte of a guard is non-zero once its object is built. */
      if (strncmp(name, "_ZGV", 4) != 0 || ELF64_ST_TYPE(symbol->st_info) != STT_OBJECT ||
          symbol->st_shndx == SHN_UNDEF) {
        continue;
      }
      ++*checked;
      if (*(const volatile unsigned char*)(library.base + symbol->st_value) == 0) {
        fprintf(stderr, "failed: %s is not built when the library has been loaded\n", name);
        ++unbuilt;
      }
    }
  }
  munmap((void*)image, (size_t)status.st_size);
  return tables > 0 ? unbuilt : -1;
}

/* ---- one round: threads make first calls, the process forks ----------- */

struct Text {
  char* bytes;
  size_t size;
  size_t capacity;
};

static void append_bytes(struct Text* text, const char* bytes, size_t length) {
  if (text->size + length + 1 > text->capacity) {
    text->capacity = (text->size + length + 1) * 2;
    text->bytes = realloc(text->bytes, text->capacity);
    if (!text->bytes) abort();
  }
  memcpy(text->bytes + text->size, bytes, length);
  text->size += length;
  text->bytes[text->size] = '\0';
}

/* Appends a line. */
static void append(struct Text* text, const char* line) {
  append_bytes(text, line, strlen(line));
  append_bytes(text, "\n", 1);
}

/* Appends a string an export returned (or its context's last error, for
 * NULL) and frees it. */
static void append_answer(struct Text* text, QZ_Context* context, char* answer) {
  if (answer) {
    append(text, answer);
    qz_string_free(answer);
  } else {
    char* error = qz_context_last_error(context);
    append(text, "NULL, last error:");
    append(text, error ? error : "");
    qz_string_free(error);
  }
}

/* Every answer of one pass over the formula road and the kernel requests,
 * each on a line of its own; the caller frees the text. */
static char* answers(void) {
  struct Text text = {NULL, 0, 0};
  QZ_Context* context = qz_context_create();
  QZ_Formula* theory;
  QZ_Formula* implementation;
  QZ_Result* result;
  QZ_Function* function;
  int i;
  for (i = 0; i < kRequests; ++i) append_answer(&text, context, qz_kernel_execute_json(context, requests[i]));
  theory = qz_formula_from_tex(context, "\\frac{a+b}{2}");
  implementation = qz_formula_from_json(context,
                                        "{\"op\":\"Divide\",\"args\":[{\"op\":\"Add\",\"args\":[{\"op\":"
                                        "\"FreeVariable\",\"name\":\"b\"},{\"op\":\"FreeVariable\",\"name\":"
                                        "\"a\"}]},{\"op\":\"Constant\",\"value\":2}]}");
  result = qz_verify_pair(context, theory, implementation);
  function = qz_result_theory_function(result);
  append(&text, qz_result_status(result) == QZ_STATUS_EXACT_EQUALITY ? "EXACT_EQUALITY" : "not equal");
  append_answer(&text, context, qz_result_to_json(result));
  append_answer(&text, context, qz_result_to_tex(result));
  append_answer(&text, context, qz_result_to_audit_bundle_json(context, result, NULL, NULL, NULL));
  append_answer(&text, context, qz_function_evaluate_json(context, function, "{\"a\":1,\"b\":2}"));
  qz_function_free(function);
  qz_result_free(result);
  qz_formula_free(implementation);
  qz_formula_free(theory);
  qz_context_free(context);
  return text.bytes;
}

static pthread_barrier_t start_together;
static char* thread_answers[kThreads];

static void* first_calls(void* slot) {
  pthread_barrier_wait(&start_together);
  *(char**)slot = answers();
  return NULL;
}

static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  char* bytes;
  long size;
  if (!file) return NULL;
  if (fseek(file, 0, SEEK_END) != 0 || (size = ftell(file)) < 0 || fseek(file, 0, SEEK_SET) != 0 ||
      !(bytes = malloc((size_t)size + 1))) {
    fclose(file);
    return NULL;
  }
  if (fread(bytes, 1, (size_t)size, file) != (size_t)size) size = 0;
  bytes[size] = '\0';
  fclose(file);
  return bytes;
}

/* A child: its answers, written to `out`; exit status 0 when all written. */
static void child(int out) {
  char* text;
  size_t left;
  alarm(kChildSeconds);
  text = answers();
  left = strlen(text);
  while (left > 0) {
    ssize_t written = write(out, text + strlen(text) - left, left);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) _exit(1);
    left -= (size_t)written;
  }
  _exit(0);
}

struct Child {
  long micros; /* forked this long after the threads started */
  pid_t pid;
  int answers; /* the read end of the pipe it writes its answers to */
};

/* Sleeps until `micros` microseconds after `start`, then forks a child that
 * writes its answers to a pipe. 0 when the fork succeeded. */
static int fork_child(const struct timespec* start, long micros, struct Child* child_out) {
  struct timespec at = *start;
  int pipe_ends[2];
  at.tv_nsec += micros * 1000L;
  at.tv_sec += at.tv_nsec / 1000000000L;
  at.tv_nsec %= 1000000000L;
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, NULL) == EINTR) {
  }
  child_out->micros = micros;
  if (pipe(pipe_ends) != 0) return 1;
  child_out->pid = fork();
  if (child_out->pid < 0) return 1;
  if (child_out->pid == 0) {
    close(pipe_ends[0]);
    child(pipe_ends[1]);
  }
  close(pipe_ends[1]);
  child_out->answers = pipe_ends[0];
  return 0;
}

/* Reads a child's answers to the end and waits for it; its answers, or NULL
 * when it failed (the caller frees them). */
static char* collect(const struct Child* forked) {
  struct Text got = {NULL, 0, 0};
  char buffer[4096];
  int status = 0;
  append_bytes(&got, "", 0);
  for (;;) {
    ssize_t n = read(forked->answers, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    append_bytes(&got, buffer, (size_t)n);
  }
  close(forked->answers);
  while (waitpid(forked->pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return got.bytes;
  if (WIFSIGNALED(status)) {
    fprintf(stderr, "failed: a child forked %ld us after the threads started was ended by signal %d%s\n",
            forked->micros, WTERMSIG(status), WTERMSIG(status) == SIGALRM ? " (it did not answer in time)" : "");
  } else {
    fprintf(stderr, "failed: a child forked %ld us after the threads started could not write its answers\n",
            forked->micros);
  }
  free(got.bytes);
  return NULL;
}

static int round_of_forks(int round) {
  pthread_t threads[kThreads];
  struct Child children[kChildrenPerRound];
  struct timespec start;
  int forked = 0;
  int failures = 0;
  int i;
  for (i = 0; i < kRequests; ++i) {
    char path[4096];
    snprintf(path, sizeof path, "%s/fuzz/corpus/kernel_request/%s", QUORLIN_SOURCE_DIR, kRequestFiles[i]);
    if (!(requests[i] = read_file(path))) {
      fprintf(stderr, "failed: cannot read %s\n", path);
      return 1;
    }
  }
  pthread_barrier_init(&start_together, NULL, kThreads + 1);
  for (i = 0; i < kThreads; ++i) pthread_create(&threads[i], NULL, first_calls, &thread_answers[i]);
  pthread_barrier_wait(&start_together);
  clock_gettime(CLOCK_MONOTONIC, &start);
  /* The first child right as the threads start, the later ones while they
   * are at work; each round at other moments. */
  while (forked < kChildrenPerRound && fork_child(&start, round * 60L + forked * 500L, &children[forked]) == 0) {
    ++forked;
  }
  failures += kChildrenPerRound - forked;
  for (i = 0; i < kThreads; ++i) pthread_join(threads[i], NULL);
  for (i = 1; i < kThreads; ++i) {
    if (strcmp(thread_answers[i], thread_answers[0]) != 0) {
      fprintf(stderr, "failed: threads answered differently\n");
      ++failures;
    }
  }
  for (i = 0; i < forked; ++i) {
    char* answered = collect(&children[i]);
    if (!answered) {
      ++failures;
    } else if (strcmp(answered, thread_answers[0]) != 0) {
      fprintf(stderr, "failed: a child forked %ld us after the threads started answered otherwise than they did\n",
              children[i].micros);
      ++failures;
    }
    free(answered);
  }
  for (i = 0; i < kThreads; ++i) free(thread_answers[i]);
  for (i = 0; i < kRequests; ++i) free(requests[i]);
  pthread_barrier_destroy(&start_together);
  return failures ? 1 : 0;
}

/* ---- the program ------------------------------------------------------ */

/* AddressSanitizer's allocator takes no lock around fork, so under it a
 * child whose parent's thread was inside malloc at the fork waits forever in
 * its own first malloc, whatever the library does: there only the guards are
 * checked. */
#if defined(__SANITIZE_ADDRESS__)
#define QUORLIN_FORK_ROUNDS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORLIN_FORK_ROUNDS 0
#endif
#endif
#ifndef QUORLIN_FORK_ROUNDS
#define QUORLIN_FORK_ROUNDS kRounds
#endif

/* Runs this program again as round `round`; 0 when it passed. */
static int run_round(const char* self, int round) {
  char argument[16];
  int status = 0;
  pid_t pid;
  snprintf(argument, sizeof argument, "%d", round);
  pid = fork();
  if (pid < 0) return 1;
  if (pid == 0) {
    execl(self, self, "--round", argument, (char*)NULL);
    _exit(127);
  }
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    fprintf(stderr, "failed: round %d\n", round);
    return 1;
  }
  return 0;
}

int main(int argc, char** argv) {
  char self[4096];
  ssize_t length;
  int checked;
  int unbuilt;
  int failures = 0;
  int round;
  int i;
  for (i = 1; i + 1 < argc; ++i) {
    if (strcmp(argv[i], "--round") == 0) return round_of_forks(atoi(argv[i + 1]));
  }

  unbuilt = unbuilt_guards(&checked);
  if (unbuilt < 0) {
    fprintf(stderr, "failed: the library's symbol table cannot be read\n");
    return 1;
  }
  failures += unbuilt;

  length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) {
    fprintf(stderr, "failed: this program's path cannot be read\n");
    return 1;
  }
  self[length] = '\0';
  for (round = 0; round < QUORLIN_FORK_ROUNDS; ++round) failures += run_round(self, round);
  if (failures == 0) printf("%d guards built at load; %d rounds of forks answered\n", checked, QUORLIN_FORK_ROUNDS);
  return failures ? 1 : 0;
}
