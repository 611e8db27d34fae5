#include "corvane/app/program_icon.h"

// Outside the namespace: the resource's initialiser is a global function.
static void initProgramResources() { Q_INIT_RESOURCE(corvane); }

namespace corvane {

namespace {

void loadResources() {
    // The resource lives in a static library: the program asks for it by name so that it is linked in.
    static const bool loaded = (initProgramResources(), true);
    (void)loaded;
}

}  // namespace

QIcon programIcon() {
    loadResources();
    return QIcon(QStringLiteral(":/corvane.svg"));
}

QIcon programPicture(const QString& name) {
    loadResources();
    return QIcon(QStringLiteral(":/pictures/") + name + QStringLiteral(".svg"));
}

}  // namespace corvane
