#pragma once
/*
 * The exported C interface of the script library libtarnwick.so.
 *
 * Every text is UTF-8 and zero-terminated; texts handed to a callback belong
 * to the library and are valid only during the call. Results are 32-bit
 * integers. A callback argument may be null. Calls must not overlap: a call
 * made while another one runs (from another thread or from inside a
 * callback) is refused with an error. No exception ever leaves the library.
 */
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define TARNWICK_API __attribute__((visibility("default")))
#else
#define TARNWICK_API
#endif

/* An error of a statement: 1 aborts the run, 2 ignores this error, anything
 * else leaves the default handling. */
typedef int32_t (*ScriptErrorCallback)(const char* statementText, const char* errorMessage);
/* Before a statement: non-zero skips it. */
typedef int32_t (*BeforeStatementCallback)(const char* statementText, const char* progressText);
/* After a statement: succeeded is 1 or 0; non-zero aborts the run. */
typedef int32_t (*AfterStatementCallback)(const char* executedText, int32_t succeeded);
/* A message (Connect) or a progress message (the ...2 functions). */
typedef void (*ScriptMessageCallback)(const char* message);

/* Connects with "key=value;..." (db_name, clientlib, user_name, password,
 * lc_ctype, sql_role_name, sql_dialect, disconnect=MANUAL keeps the
 * connection across runs). 0 on success; else the database error's SQL code
 * (1 for any other failure) after its text went to the message callback. */
TARNWICK_API int32_t Connect(const char* params, ScriptMessageCallback onMessage);
/* 0 done, -1 when no connection object exists, else as Connect. */
TARNWICK_API int32_t Disconnect(void);

TARNWICK_API void ExecScriptText(const char* scriptText, ScriptErrorCallback onError,
                                 BeforeStatementCallback beforeStatement,
                                 AfterStatementCallback afterStatement);
/* A script file's folder becomes the base folder of its run. */
TARNWICK_API void ExecScriptFile(const char* fileName, ScriptErrorCallback onError,
                                 BeforeStatementCallback beforeStatement,
                                 AfterStatementCallback afterStatement);
TARNWICK_API void ExecScriptText2(const char* scriptText, ScriptErrorCallback onError,
                                  BeforeStatementCallback beforeStatement,
                                  AfterStatementCallback afterStatement,
                                  ScriptMessageCallback onProgress);
TARNWICK_API void ExecScriptFile2(const char* fileName, ScriptErrorCallback onError,
                                  BeforeStatementCallback beforeStatement,
                                  AfterStatementCallback afterStatement,
                                  ScriptMessageCallback onProgress);

/* Stops the script run in progress as an aborted one: the statement running on any of its
 * connections is cancelled, the script and its blocks stop before their next statement, the
 * transaction is rolled back and the Exec function returns. May be called from any thread
 * (a host's signal watcher, never a signal handler itself) or from a callback; without a run in
 * progress it does nothing. The library also does this when the process gets SIGINT or SIGTERM
 * while a Firebird client is loaded, in place of the client's own shutting down of every
 * connection. */
TARNWICK_API void AbortScript(void);

/* Defined by a host, optionally: one without a Qt application that runs its scripts on another
 * thread lends main()'s thread to the block windows, where Qt wants its application. The library
 * looks the function up in the process the first time a script shows a window (export it from the
 * executable: -Wl,--export-dynamic-symbol=tarnwick_lend_main_thread). It returns 0 when main()'s
 * thread will call run(context), nonzero to refuse (the windows then get a thread of their own);
 * run returns after quit(context), which the host calls from any thread once it runs no more
 * scripts. A Qt host needs none of this: its application's thread shows the windows. */
int32_t tarnwick_lend_main_thread(void (*run)(void* context), void (*quit)(void* context), void* context);

#ifdef __cplusplus
}
#endif
