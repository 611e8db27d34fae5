// model_render_bench [tables] [folder]: times drawing a whole diagram into a PNG at scale 1,
// offscreen. The employee model of testdata/ and a generated model of N tables (default 1,000;
// ten fields, keys and a link to the previous table each) with our painter, in this process
// (load, paint, write the PNG) and as `model-view --png`; beside it pgModeler's command-line
// exporter (`pgmodeler-cli --export-to-png`, Debian package pgmodeler, installed by hand) on the
// same N tables as a pgModeler model. Best of three runs each (one when a run takes more than 30
// seconds); prints the ratio. Then, on a generated model of 2,000 tables, the two figures a user
// of model-view meets, each with the goal of 2 s: opening it (the window reads the file and paints
// its first view with the navigator) and painting it whole at scale 0.25 with the key icons.
#include "model_maker.h"

#include "tarnwick/CASE/editor/diagram_painter.h"
#include "tarnwick/CASE/editor/key_icons.h"
#include "tarnwick/CASE/editor/model_view_window.h"

#include <QApplication>
#include <QImage>
#include <QImageReader>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;
using namespace tarnwick::model;

namespace {

// Load, paint the used extent as model-view does, write the PNG; best of three, in seconds.
double RenderInProcess(const std::string& model, const std::string& png, QSize& size) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        TCaseEditor editor;
        editor.LoadModelFile(model);
        TDocPoint origin;
        const TDocPoint extent = editor.Document().UsedExtent(false, origin);
        const int w = static_cast<int>(std::ceil(origin.x + extent.x + 10)), h = static_cast<int>(std::ceil(origin.y + extent.y + 10));
        const QImage image = RenderPicture(editor, w, h);
        if (!image.save(QString::fromStdString(png), "PNG")) return -1;
        size = image.size();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// Prints both figures of our painter; gives model-view's.
double Ours(const char* what, const std::string& model, const fs::path& folder, const std::string& stem) {
    QSize size;
    const double inProcess = RenderInProcess(model, (folder / (stem + "-ours.png")).string(), size);
    std::printf("%s: ours in process %.3f s (%d x %d pixels)\n", what, inProcess, size.width(), size.height());
    const double viewer = bench::BestOfThree(std::string(MODEL_VIEW) + " --png '" + (folder / (stem + "-model-view.png")).string() +
                                             "' '" + model + "'");
    std::printf("%s: ours as model-view --png %.3f s\n", what, viewer);
    return viewer;
}

template <class Work>
double BestOfThreeInProcess(Work&& work) {
    double best = 1e9;
    for (int i = 0; i < 3; ++i) {
        const auto start = std::chrono::steady_clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The figures of a large model in model-view: opening it and painting it whole at scale 0.25.
void LargeModel(const fs::path& folder) {
    constexpr int kTables = 2000;
    constexpr double kGoal = 2.0, kScale = 0.25;
    const std::string model = (folder / "large.dbd").string();
    bench::WriteModel(kTables, model);
    const double open = BestOfThreeInProcess([&] {
        ModelViewWindow window;
        window.resize(1280, 800);
        window.show();
        if (!window.Open(QString::fromStdString(model))) std::exit(1);
        window.grab();  // the first paint of the editor and its navigator
    });
    std::printf("%d tables: opening in model-view's window %.3f s (goal below %.0f s)\n", kTables, open, kGoal);

    TCaseEditor editor;
    editor.LoadModelFile(model);
    editor.SetScale(kScale);
    TDocPoint origin;
    const TDocPoint extent = editor.Document().UsedExtent(false, origin);
    const int w = static_cast<int>(std::ceil((origin.x + extent.x + 10) * kScale)),
              h = static_cast<int>(std::ceil((origin.y + extent.y + 10) * kScale));
    const QList<QImage> icons = KeyIcons();
    QImage image;
    const double paint = BestOfThreeInProcess([&] { image = RenderPicture(editor, w, h, icons); });
    std::printf("%d tables: painting whole at scale %.2f %.3f s (%d x %d pixels; goal below %.0f s)\n", kTables, kScale,
                paint, image.width(), image.height(), kGoal);
    image.save(QString::fromStdString((folder / "large-quarter.png").string()), "PNG");
}

}  // namespace

int main(int argc, char** argv) {
    const int n = argc > 1 ? std::atoi(argv[1]) : 1000;
    const fs::path folder = argc > 2 ? fs::path(argv[2]) : fs::temp_directory_path() / "tarnwick-render-bench";
    fs::create_directories(folder);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each figure as soon as it is known
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
#ifndef NDEBUG
    std::printf("(a debug build: build with -DCMAKE_BUILD_TYPE=Release -DSANITIZE=OFF for figures that mean something)\n");
#endif
    LargeModel(folder);
    Ours("employee model", std::string(TESTDATA_DIR) + "/model/employee.model", folder, "employee");

    const std::string model = (folder / "bench.dbd").string(), pg = (folder / "bench.dbm").string();
    bench::WriteModel(n, model);
    bench::WritePgModel(n, pg);
    const std::string what = std::to_string(n) + " tables";
    const double ours = Ours(what.c_str(), model, folder, "tables");
    const std::string pgmodeler = bench::PgModelerCommand(folder);
    if (pgmodeler.empty()) {
        std::printf("pgmodeler-cli is not installed (Debian package pgmodeler, installed by hand): no reference\n");
        return 0;
    }
    const double theirs = bench::BestOfThree(pgmodeler + " --export-to-png --input '" + pg + "' --output '" +
                                             (folder / "tables-pgmodeler.png").string() + "' > /dev/null 2>&1");
    QImageReader::setAllocationLimit(2048);  // megabytes: a picture of 1,000 tables is larger than Qt's default
    const QImage theirImage(QString::fromStdString((folder / "tables-pgmodeler.png").string()));
    std::printf("%s: pgModeler (pgmodeler-cli --export-to-png) %.3f s (%d x %d pixels)\n", what.c_str(), theirs,
                theirImage.width(), theirImage.height());
    if (ours > 0 && theirs > 0) std::printf("ratio ours (model-view) / pgModeler: %.2fx\n", ours / theirs);
    return 0;
}
