/* The optional window plugin of libtarnwick (libtarnwick-ui.so): message boxes, input dialogs and
 * HTML user forms shown with Qt (forms with Qt WebEngine). libtarnwick loads it with dlopen, so the
 * library itself never links Qt; every text is UTF-8. The plugin shows its windows on the GUI
 * thread of a Qt application already running in the process (or of its own on a main thread the
 * host lends), else on a thread of its own, and each call returns when its work there is done. */
#ifndef TARNWICK_UI_H
#define TARNWICK_UI_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARNWICK_UI_VERSION 2

typedef struct TarnwickUi {
    int version; /* TARNWICK_UI_VERSION */
    /* A message dialog: type 0 to 4 (warning, error, information, confirmation, custom) or -1 for a
     * plain message box with the caption given; buttons as bits (bit 0 Yes ... bit 10 Help). The
     * modal result of the button pressed, or the one Escape gives when the window is closed. */
    int (*message)(const char* caption, const char* text, int type, int buttons);
    /* An input dialog with OK and Cancel: 1 when confirmed, *edited then holding the text (freed
     * with free_text); 0 otherwise. */
    int (*input)(const char* caption, const char* prompt, const char* initial, char** edited);
    void (*free_text)(char* text);

    /* HTML user forms. A form is an opaque window, half the screen in each direction and centred,
     * hidden until shown; it lives until form_free. */
    void* (*form_create)(void);
    void (*form_set_html)(void* form, const char* html);
    /* Places (a negative value keeps the current one) and shows the form. A link's text is what
     * follows "about:blank" as written, else the whole address in upper case.
     * Without on_link: a followed link becomes the form's link text (form_link) and closes a modal
     * form with 1; a modal show returns when the form closes, with its modal result; a modeless
     * one returns at once with -1.
     * With on_link: every followed link goes to on_link(context, text) instead, on the plugin's GUI
     * thread, and the page stays; the call returns at once (-1), and a modal form reports its end
     * through on_close(context, modal result) there. Both stop when the form is shown again or
     * freed. */
    int (*form_show)(void* form, const char* caption, int left, int top, int width, int height, int modal,
                     void (*on_link)(void* context, const char* text), void (*on_close)(void* context, int result),
                     void* context);
    /* The text of the last link followed, or NULL (free_text). */
    char* (*form_link)(void* form);
    /* modalResult < 0: closes the form; else ends a modal show with it (a modeless form closes). */
    void (*form_close)(void* form, int modalResult);
    void (*form_free)(void* form);
    /* The attribute of the last element whose id, else whose name, is element: 1 when one matched,
     * *value then holding the value (free_text), NULL for an attribute the element lacks. Value,
     * checked, selected and disabled are read and written as the element's properties. */
    int (*form_get_attribute)(void* form, const char* element, const char* attribute, char** value);
    void (*form_set_attribute)(void* form, const char* element, const char* attribute, const char* value);
    /* Runs JavaScript in the page; its errors are ignored. */
    void (*form_exec_script)(void* form, const char* script);
    /* Any thread, returning at once. aborting 1: every window the plugin shows is closed as Escape
     * closes it (a modal form with 2), and until aborting 0 none opens: a message gives Escape's
     * answer, an input 0, a modal form 2 (to on_close where given), a modeless one -1. */
    void (*abort_windows)(int aborting);
} TarnwickUi;

/* The plugin's entry: its functions, or NULL when no window can be shown (no display reachable). */
const TarnwickUi* tarnwick_ui_open(void);

/* For a host that lends main()'s thread (tarnwick_lend_main_thread in tarnwick.h), where Qt wants
 * its application: libtarnwick opens the plugin on that thread and calls tarnwick_ui_serve there,
 * which makes the plugin's application, calls started(context, 1) once it runs and runs it until
 * tarnwick_ui_quit (any thread); started(context, 0) and an immediate return when no window can be
 * shown or Qt already runs. tarnwick_ui_open, on any thread, then shows the windows there. */
void tarnwick_ui_serve(void (*started)(void* context, int running), void* context);
void tarnwick_ui_quit(void);

#ifdef __cplusplus
}
#endif

#endif
