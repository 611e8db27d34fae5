// A loop of 1,000,000 turns of integer and string arithmetic, once as block code evaluated by the
// block language's run time and once as the same loop in an EXECUTE BLOCK run by Firebird's own
// PSQL, in the same run on a temporary database. Prints both times, the ratio and whether the two
// give the same results. The block runs twice: once with its loop driven here by hand (condition,
// then the body's assignments: the expression code alone), once whole through the block
// interpreter (its run loop and statement dispatch on top).
#include "fbapi/statement.h"
#include "fbapi/testing/temp_database.h"
#include "fbapi/transaction.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/parse.h"
#include "tarnwick/block/runtime/statement_eval.h"
#include "tarnwick/block/runtime/convert.h"

#include <chrono>
#include <cstdio>
#include <string>

using namespace tarnwick::block;

namespace {

constexpr int kTurns = 1000000;

const char* const kBlock = R"(EXECUTE UVABLOCK AS
DECLARE I INTEGER = 0; DECLARE S VARCHAR(100) = ''; DECLARE N BIGINT = 0;
BEGIN
  WHILE (I < 1000000) DO
  BEGIN
    I = I + 1;
    S = uvac_Copy('abc' || I, 1, 5);
    N = N + uvac_mod(I, 7) * 2 - 1;
  END
END)";

const char* const kPsql = R"(EXECUTE BLOCK RETURNS (S VARCHAR(100), N BIGINT) AS
DECLARE I INTEGER = 0;
BEGIN
  S = '';
  N = 0;
  WHILE (I < 1000000) DO
  BEGIN
    I = I + 1;
    S = SUBSTRING('abc' || I FROM 1 FOR 5);
    N = N + MOD(I, 7) * 2 - 1;
  END
  SUSPEND;
END)";

double since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Result {
    double seconds = 0;
    std::string s;
    long long n = 0;
};

Result runOurs() {
    auto ctx = ParseUVABlock(kBlock, 3, 0);
    if (ctx->Errors.GetErrorCount() > 0) throw std::runtime_error(GetParserMessage(ctx->Errors[0]));
    BlockVars vars(*ctx);
    EvalContext ec{vars.values()};
    Evaluator eval(ec);
    const auto start = std::chrono::steady_clock::now();
    InitValues(*ctx, vars, eval);
    const TUVAProcStatement* loop = nullptr;
    std::vector<const TUVAProcStatement*> body;
    for (const auto& s : ctx->Statements) {
        if (s->Kind == sk::While) loop = s.get();
        else if (s->Kind == sk::Assignment) body.push_back(s.get());
    }
    if (!loop || body.size() != 3) throw std::runtime_error("unexpected parse of the block");
    while (toBoolean(eval.evaluate(loop->Code)))
        for (const TUVAProcStatement* s : body) ExecuteAssignment(*s, vars, eval);
    Result r;
    r.seconds = since(start);
    r.s = toText(vars[static_cast<std::size_t>(ctx->IndexOfVar(ctx->FindVar("S")))].value());
    r.n = toInt64(vars[static_cast<std::size_t>(ctx->IndexOfVar(ctx->FindVar("N")))].value());
    return r;
}

Result runInterpreter() {
    TUVABlock block;
    block.SetText(kBlock);
    const auto start = std::chrono::steady_clock::now();
    block.Prepare();
    if (!block.IsPrepared()) throw std::runtime_error("the block does not parse");
    std::string error;
    block.OnError = [&error](TUVABlock&, const TUVAProcStatement*, const std::exception& e, bool) { error = e.what(); };
    block.Execute();
    if (!error.empty()) throw std::runtime_error(error);
    Result r;
    r.seconds = since(start);
    r.s = toText(block.FindValue("S")->value());
    r.n = toInt64(block.FindValue("N")->value());
    return r;
}

Result runFirebird(fbapi::TempDatabase& db) {
    fbapi::Transaction tr(db.db());
    const auto start = std::chrono::steady_clock::now();
    fbapi::Statement st(tr, kPsql, false);
    st.execute(tr);
    if (!st.fetch()) throw std::runtime_error("no row from EXECUTE BLOCK");
    Result r;
    r.s = st.getText(0);
    r.n = st.getInt64(1);
    st.close();
    r.seconds = since(start);
    tr.commit();
    return r;
}

}  // namespace

int main() {
    try {
        fbapi::TempDatabase db;
        const Result fb = runFirebird(db);
        const Result ours = runOurs();
        const Result interp = runInterpreter();
        std::printf("%d turns of integer and string arithmetic\n", kTurns);
        std::printf("  block run time:      %.3f s  (S=%s N=%lld)\n", ours.seconds, ours.s.c_str(), ours.n);
        std::printf("  Firebird PSQL:       %.3f s  (S=%s N=%lld)\n", fb.seconds, fb.s.c_str(), fb.n);
        std::printf("  ratio ours/Firebird: %.2f (goal: at most 2)\n", ours.seconds / fb.seconds);
        std::printf("  block interpreter:   %.3f s  (S=%s N=%lld)\n", interp.seconds, interp.s.c_str(), interp.n);
        std::printf("  ratio interpreter/Firebird: %.2f (goal: at most 2)\n", interp.seconds / fb.seconds);
        const bool same = ours.s == fb.s && ours.n == fb.n && interp.s == fb.s && interp.n == fb.n;
        std::printf("  same results:        %s\n", same ? "yes" : "NO");
        std::fflush(stdout);
        return same ? 0 : 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "block_eval_bench: %s\n", e.what());
        return 1;
    }
}
