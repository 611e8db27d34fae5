/* Preloaded into the test processes only. At each start the embedded engine looks for ICU by
 * dlopen-ing some 400 versioned names, one after another, until it meets the installed one; each
 * miss searches every library folder and maps the loader's cache anew, which costs more than a
 * second a process. Here a name of another version fails at once, through an absolute path that
 * does not exist, so dlerror() still tells why; every other name is looked up as before. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

static int AbsentIcu(const char* name) {
    if (!name || strchr(name, '/')) return 0;
    if (strncmp(name, "libicuuc.so.", 12) != 0 && strncmp(name, "libicui18n.so.", 14) != 0) return 0;
    return strcmp(strchr(name, '.') + 4, ICU_MAJOR) != 0;
}

void* dlopen(const char* name, int flags) {
    static void* (*next)(const char*, int);
    if (!next) next = (void* (*)(const char*, int))dlsym(RTLD_NEXT, "dlopen");
    if (AbsentIcu(name)) {
        char path[300];
        snprintf(path, sizeof path, "/nonexistent-icu-%s/%s", ICU_MAJOR, name);
        return next(path, flags);
    }
    return next(name, flags);
}
