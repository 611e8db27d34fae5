/*
 * Hands the body groups of the data side to the runtime's lookup, once per process however often
 * it is called.
 */
#include "tarnwick/block/data/bodies_data.h"

namespace tarnwick::block::data {

void RegisterDataBodies() {
    // The initializer runs on the first call only; concurrent callers wait until it has finished.
    static const bool once = [] {
        AddBodyGroup(datasetBodies());
        AddBodyGroup(cursorBodies());
        AddBodyGroup(connectionBodies());
        AddBodyGroup(fileStreamBodies());
        AddBodyGroup(regexBodies());
        AddBodyGroup(userPropBodies());
        AddBodyGroup(eventBodies());
        AddBodyGroup(httpBodies());
        AddBodyGroup(pop3Bodies());
        AddBodyGroup(iniFileBodies());
        AddBodyGroup(registryBodies());
        return true;
    }();
    (void)once;
}

}  // namespace tarnwick::block::data
