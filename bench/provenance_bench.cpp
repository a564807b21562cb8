// The provenance graph and the data lineage by project size. Every output of
// the graph has five nodes (implementation, mathematics, algorithm, one claim,
// one error component), each with the output's origins, and an edge from its
// implementation to every module; ten parameters each configure every module.
// With a thousand modules the edges alone outgrow the result budget, so those
// rows time the refusal; the rows with one module time answers up to about
// 900 outputs. The "answered" counter says whether the time is that of an
// answer (1) or of a refusal (0).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "kernel_requests.h"
#include "quorlin.h"

namespace {

std::string numbered(const char* text, int i) {
  std::string out(text);
  for (std::size_t at = out.find('#'); at != std::string::npos; at = out.find('#', at)) {
    out.replace(at, 1, std::to_string(i));
  }
  return out;
}

std::string list_of(const char* element, int count) {
  std::string text = "[";
  for (int i = 0; i < count; ++i) text += (i ? "," : "") + numbered(element, i);
  return text + "]";
}

std::string assembly_request(int outputs, int modules) {
  return R"({"kernel":"E","operation":"ASSEMBLE_PROVENANCE","configuration_resolution":)" +
         list_of(R"({"name":"p#","value":#})", 10) + R"(,"project":{"modules":)" +
         list_of(R"({"name":"m#","path":"src/m#.py","source_hash":"h#"})", modules) + R"(,"outputs":)" +
         list_of(R"({"output_id":"o#","name":"y#","formula":{"op":"Mul","args":["x","z"]},"dependencies":["x","z"],)"
                 R"("source_locations":[{"file":"a.py","begin_line":#}],"error_components":[{"component_id":"c#"}]})",
                 outputs) +
         R"(,"proofs":)" + list_of(R"({"output_id":"o#","lean_status":"LEAN_KERNEL_VERIFIED"})", outputs) + "}}";
}

std::string lineage_request(int outputs, int artifacts) {
  return R"({"kernel":"E","operation":"BUILD_DATA_LINEAGE","project":{"outputs":)" +
         list_of(R"({"output_id":"o#","name":"y#","formula":{"op":"Mul"},"dependencies":["x","z"],)"
                 R"("source_locations":[{"file":"a.py","begin_line":#}]})",
                 outputs) +
         R"(,"artifacts":)" +
         list_of(R"({"sink_id":"s#","payload_symbol":"y#","serialization_boundary":{"status":"CHECKED"}})", artifacts) +
         "}}";
}

void BM_AssembleProvenance(benchmark::State& state) {
  const int outputs = static_cast<int>(state.range(0));
  const std::string request = assembly_request(outputs, static_cast<int>(state.range(1)));
  const bool answered = quorlin::bench::time_kernel_request(state, request, {}, quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * outputs);
}
BENCHMARK(BM_AssembleProvenance)
    ->Args({100, 1000})
    ->Args({1000, 1000})
    ->Args({10000, 1000})
    ->Args({10, 1})
    ->Args({100, 1})
    ->Args({400, 1})
    ->Args({1000, 1})
    ->Unit(benchmark::kMillisecond);

void BM_DataLineage(benchmark::State& state) {
  const int outputs = static_cast<int>(state.range(0));
  const std::string request = lineage_request(outputs, 100);
  const bool answered = quorlin::bench::time_kernel_request(state, request, {}, quorlin::bench::Refusal::Allowed);
  state.counters["answered"] = answered ? 1 : 0;
  state.SetItemsProcessed(state.iterations() * outputs);
}
BENCHMARK(BM_DataLineage)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A JSON text held in an environment's string that repeats the member "a" at
// every level, {"a":{"a":...,"a":0},"a":0}, around an array of zeros with a
// password beside it at the bottom: each value the repeats dropped is judged
// from the one reading of the text, so the time follows the text's length,
// not its length times its levels. Rows: levels, bytes of the array.
void BM_RedactNestedRepeatedMembers(benchmark::State& state) {
  const int levels = static_cast<int>(state.range(0));
  const auto zeros = static_cast<std::size_t>(state.range(1)) / 2;
  std::string text = R"({"password":"hunter2Zq81x","x":[0)";
  for (std::size_t index = 1; index < zeros; ++index) text += ",0";
  text += "]}";
  for (int level = 0; level < levels; ++level) text = R"({"a":)" + text + R"(,"a":0})";
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
  quoted += "\"";
  const std::string request =
      R"({"kernel":"E","operation":"ASSEMBLE_PROVENANCE","environment":{"v":)" + quoted + "}}";
  quorlin::bench::time_kernel_request(state, request, R"({\"a\":0})");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_RedactNestedRepeatedMembers)
    ->Args({3, 880000})
    ->Args({24, 880000})
    ->Args({120, 122000})
    ->Unit(benchmark::kMillisecond);

// About 1 MB of one secret shape repeated (900 kB before escaping), one line after another, as an
// environment's string: each shape is read in one pass. The row's argument
// is the shape's index.
const std::vector<std::string> kRepeatedShapes = {
    "os.environ[\"WANDB_API_KEY\"] = \"hunter2Zq81x\"\n",
    "os.environ.setdefault(\"HF_TOKEN\", \"hunter2Zq81x\")\n",
    "ENV API_TOKEN hunter2Zq81x\n",
    "requirepass hunter2Zq81x\n",
    "  - name: DB_PASSWORD\n    value: hunter2Zq81x\n",
    "{ DEPLOY_TOKEN: hunter2Zq81x, REGION: eu-west-1 }\n",
    "hf_Hx7qPz2LmW9vKc4RtY8bNf3JdS6gTe1A\n",
    "https://hooks.slack.com/services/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\n",
    "https://Hx7qPz2LmW9vKc4RtY8bNf3J:x-oauth-basic@github.com/org/repo.git\n",
    "db.example.com:5432:main:app:hunter2Zq81x ~/.pgpass\n",
    "app/hunter2Zq81x@//db.example.com:1521/ORCL\n",
    "gh secret set PROD_DB --body hunter2Zq81x\n",
    "os.putenv(\"API_KEY\", [\n",
    "ENV[\"API_KEY\"] = {\n",
    "r = requests.get(url, auth=(\"jane\", \"hunter2Zq81x\"), timeout=10)\n",
    "env[DB_PASSWORD] = hunter2Zq81x\n",
    "api_key = os.getenv(\"OPENAI_API_KEY\") or \"hunter2Zq81x\"\n",
    "  active_record_encryption:\n    primary_key: hunter2Zq81x\n",
    // Reads and pairs that do not close: each is read over a bounded
    // stretch, whatever follows it.
    "x = os.getenv(\"API_KEY\", os.getenv(\"API_KEY\", \n",
    "k = process.env.JWT_SECRET || \"hunter2Zq81x\n",
    "s.auth = (\"jane\", (\"x\", password=hunter2Zq81x\n",
    // Defaults of reads by a variable's name and by env(), PHP's
    // superglobals, and an encryption's keys in a flow mapping, closed and
    // not.
    "password = os.getenv(name, \"hunter2Zq81x\")\n",
    "$pw = $_ENV['DB_PASSWORD'] ?? env('DB_PASSWORD', 'hunter2Zq81x');\n",
    "active_record_encryption: { primary_key: hunter2Zq81x, key_derivation_salt: hunter2Zq81y }\n",
    "encryption: { primary_key: { salt: [\n",
    // Lists given to a credential's name, closed and not, "=>" pairs and
    // arrays that never close, a Go data source name, a Rust fallback that
    // never closes, code values, a YAML list of mappings and a .env value
    // that starts with "=".
    "SECRET_KEY_FALLBACKS = [\"hunter2Zq81x\", \"hunter2Zq81y\"]\n",
    "FERNET_KEYS = [\n",
    "'password' => 'hunter2Zq81x',\n",
    "'crypt' => ['key' => 'hunter2Zq81x', 'api_keys' => [\n",
    "db, err := sql.Open(\"mysql\", \"app:hunter2Zq81x@tcp(db:3306)/main\")\n",
    "let pw = env::var(\"DB_PASSWORD\").unwrap_or_else(|_| \"hunter2Zq81x\n",
    "token = config.get(\"auth\", config.get(\"token\", \"hunter2Zq81x\"))\n",
    "api_keys:\n  - name: prod\n    key: hunter2Zq81x\n",
    "const pw = opts.password ?? \"hunter2Zq81x\";\n",
    "DB_PASSWORD==hunter2Zq81x\n",
    // A cloud's static credentials with new and by a class's method, a user
    // secret after a command's flags, an HCL variable closed and not, a
    // namespaced key, a mapping under a credential's name, a bearer
    // credential, typed defaults, a connection template beside an
    // assignment, a table of password brokers and a block scalar.
    "var creds = new BasicAWSCredentials(\"AKIAQ7ZK2M4XW9PLR3TB\", \"hunter2Zq81x\");\n",
    "creds = Aws::Credentials.new(\"AKIAQ7ZK2M4XW9PLR3TB\", \"hunter2Zq81x\")\n",
    "dotnet user-secrets set --project src/App \"Movies:ServiceApiKey\" \"hunter2Zq81x\"\n",
    "variable \"db_password\" {\n  default = \"hunter2Zq81x\"\n}\n",
    "variable \"db_password\" { # password=hunter2Zq81x\n",
    "  acme:apiToken: hunter2Zq81x\n",
    "api_keys:\n  openai: hunter2Zq81x\n",
    "  httpHeaderValue1: Bearer Hx7qPz2LmW9vKc4RtY8bNf3J\n",
    "def f(password: Optional[str] = \"hunter2Zq81x\", port: int = 5432):\n",
    "dsn := fmt.Sprintf(\"host=%s password=%s\", h, p); DB_PASSWORD=hunter2Zq81x\n",
    "'passwords' => ['users' => ['provider' => 'users', 'key' => 'hunter2Zq81x']],\n",
    "secret: |\n  hunter2Zq81x\n",
};

void BM_RedactRepeatedShape(benchmark::State& state) {
  const std::string& shape = kRepeatedShapes[static_cast<std::size_t>(state.range(0))];
  std::string text;
  while (text.size() + shape.size() < 900000) text += shape;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += "\\\"";
    else if (c == '\n') quoted += "\\n";
    else quoted += c;
  }
  quoted += "\"";
  const std::string request =
      R"({"kernel":"E","operation":"ASSEMBLE_PROVENANCE","environment":{"v":)" + quoted + "}}";
  quorlin::bench::time_kernel_request(state, request, "<redacted>");
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_RedactRepeatedShape)->DenseRange(0, 46)->Unit(benchmark::kMillisecond);

// A one-line YAML flow mapping of N credentials, { TOKEN_0: v0, TOKEN_1: v1,
// ... }, as an environment's string (about 19 bytes a member): every value
// is hidden, each read to its "," in one pass over the line, so the time
// grows with N. Rows: members.
void BM_RedactFlowMapping(benchmark::State& state) {
  const auto members = static_cast<int>(state.range(0));
  std::string mapping = "{ ";
  for (int index = 0; index < members; ++index) {
    mapping += (index == 0 ? "" : ", ") + std::string("TOKEN_") + std::to_string(index) + ": v" + std::to_string(index);
  }
  mapping += " }";
  const std::string request =
      R"({"kernel":"E","operation":"ASSEMBLE_PROVENANCE","environment":{"DEPLOY_ENV":")" + mapping + R"("}})";
  const std::string last = "TOKEN_" + std::to_string(members - 1) + ": <redacted> }";
  quorlin::bench::time_kernel_request(state, request, last);
  state.SetItemsProcessed(state.iterations() * members);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_RedactFlowMapping)->Arg(1000)->Arg(8000)->Unit(benchmark::kMillisecond);

}  // namespace
