// libcurl loaded on first use: the script library calls these few libcurl functions (HTTP sessions,
// mail), and libcurl with the libraries it needs (TLS, Kerberos, LDAP, SSH ...) costs a script that
// never uses the network most of its start. Linked into libtarnwick.so only, where these
// definitions take the place of libcurl's; they hand every call on to libcurl.so.4.
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

void* Curl() {
    static void* handle = [] {
        void* h = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            // The library was linked against libcurl: a system without it cannot run a network call.
            std::fprintf(stderr, "libtarnwick: cannot load libcurl.so.4: %s\n", dlerror());
            std::abort();
        }
        return h;
    }();
    return handle;
}

template <class F>
F Entry(const char* name) {
    void* f = dlsym(Curl(), name);
    if (!f) {
        std::fprintf(stderr, "libtarnwick: libcurl.so.4 lacks %s\n", name);
        std::abort();
    }
    return reinterpret_cast<F>(f);
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    static const auto f = Entry<CURLcode (*)(long)>("curl_global_init");
    return f(flags);
}

CURL* curl_easy_init(void) {
    static const auto f = Entry<CURL* (*)()>("curl_easy_init");
    return f();
}

void curl_easy_reset(CURL* curl) {
    static const auto f = Entry<void (*)(CURL*)>("curl_easy_reset");
    f(curl);
}

void curl_easy_cleanup(CURL* curl) {
    static const auto f = Entry<void (*)(CURL*)>("curl_easy_cleanup");
    f(curl);
}

CURLcode curl_easy_perform(CURL* curl) {
    static const auto f = Entry<CURLcode (*)(CURL*)>("curl_easy_perform");
    return f(curl);
}

const char* curl_easy_strerror(CURLcode code) {
    static const auto f = Entry<const char* (*)(CURLcode)>("curl_easy_strerror");
    return f(code);
}

curl_slist* curl_slist_append(curl_slist* list, const char* text) {
    static const auto f = Entry<curl_slist* (*)(curl_slist*, const char*)>("curl_slist_append");
    return f(list, text);
}

void curl_slist_free_all(curl_slist* list) {
    static const auto f = Entry<void (*)(curl_slist*)>("curl_slist_free_all");
    f(list);
}

// An option's one argument has the type its number's range gives, as libcurl reads it.
CURLcode curl_easy_setopt(CURL* curl, CURLoption option, ...) {
    static const auto f = Entry<CURLcode (*)(CURL*, CURLoption, ...)>("curl_easy_setopt");
    va_list ap;
    va_start(ap, option);
    CURLcode rc;
    if (option < CURLOPTTYPE_OBJECTPOINT) rc = f(curl, option, va_arg(ap, long));
    else if (option < CURLOPTTYPE_OFF_T) rc = f(curl, option, va_arg(ap, void*));   // objects and functions
    else if (option < CURLOPTTYPE_BLOB) rc = f(curl, option, va_arg(ap, curl_off_t));
    else rc = f(curl, option, va_arg(ap, void*));
    va_end(ap);
    return rc;
}

// Every piece of information is written through a pointer.
CURLcode curl_easy_getinfo(CURL* curl, CURLINFO info, ...) {
    static const auto f = Entry<CURLcode (*)(CURL*, CURLINFO, ...)>("curl_easy_getinfo");
    va_list ap;
    va_start(ap, info);
    void* into = va_arg(ap, void*);
    va_end(ap);
    return f(curl, info, into);
}

}  // extern "C"
