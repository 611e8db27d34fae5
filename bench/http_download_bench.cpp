// HTTP download speed: a 200 MB answer from a cpp-httplib server on loopback fetched by a block's
// HTTP session (what uvac_http_Get runs: the body kept in the session's receive buffer) beside
// `curl -s -o /dev/null` of the same URL, in the same run. Prints each time and the ratio
// (goal: at most 1.2). Run a Release build: build-release/bench/http_download_bench [megabytes]
#include "tarnwick/block/functions/http_session.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

}  // namespace

int main(int argc, char** argv) {
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const std::size_t megabytes = argc > 1 ? static_cast<std::size_t>(std::atol(argv[1])) : 200;
    const std::size_t total = megabytes << 20;
    const std::string block(1 << 16, 'x');

    httplib::Server server;
    server.Get("/big", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content_provider(total, "application/octet-stream",
                                 [&](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                     const std::size_t n = std::min({length, block.size(), total - offset});
                                     return sink.write(block.data(), n);
                                 });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    std::thread thread([&] { server.listen_after_bind(); });
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/big";
    std::printf("http download bench: %zu MB from %s\n", megabytes, url.c_str());

    int status = 0;
    double best_ours = 1e9, best_curl = 1e9;
    for (int round = 0; round < 3 && status == 0; ++round) {
        auto t0 = Clock::now();
        {
            tarnwick::block::HttpOptions o;
            o.url = url;
            tarnwick::block::HttpSession session(o);
            session.Get();
            if (static_cast<std::size_t>(session.RcvdCount()) != total) {
                std::fprintf(stderr, "received %lld bytes\n", static_cast<long long>(session.RcvdCount()));
                status = 1;
            }
        }
        const double ours = Seconds(t0);
        t0 = Clock::now();
        if (std::system(("curl -s -o /dev/null " + url).c_str()) != 0) status = 1;
        const double curl = Seconds(t0);
        // What keeping the body costs at least: the same bytes appended to fresh memory, no network.
        t0 = Clock::now();
        {
            std::string kept;
            kept.reserve(total);
            for (std::size_t done = 0; done < total; done += 16384) kept.append(block.data(), std::min<std::size_t>(16384, total - done));
            if (kept.size() != total) status = 1;
        }
        const double memory = Seconds(t0);
        std::printf("round %d: uvac_http_Get %.3f s, curl -o /dev/null %.3f s, ratio %.2f; the bytes appended to fresh "
                    "memory alone %.3f s\n", round + 1, ours, curl, ours / curl, memory);
        best_ours = std::min(best_ours, ours);
        best_curl = std::min(best_curl, curl);
    }
    std::printf("best: uvac_http_Get %.3f s (%.0f MB/s), curl %.3f s (%.0f MB/s), ratio %.2f (goal <= 1.2)\n", best_ours,
                megabytes / best_ours, best_curl, megabytes / best_curl, best_ours / best_curl);
    server.stop();
    thread.join();
    return status;
}
