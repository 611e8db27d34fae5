/* The optional window plugin of libtarnwick (libtarnwick-ui.so): message boxes and input dialogs
 * shown with Qt. libtarnwick loads it with dlopen, so the library itself never links Qt; every text
 * is UTF-8. The plugin shows its windows on the GUI thread of a Qt application already running in
 * the process, else on a thread of its own, and each call returns when its window closed. */
#ifndef TARNWICK_UI_H
#define TARNWICK_UI_H

#ifdef __cplusplus
extern "C" {
#endif

#define TARNWICK_UI_VERSION 1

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
} TarnwickUi;

/* The plugin's entry: its functions, or NULL when no window can be shown (no display reachable). */
const TarnwickUi* tarnwick_ui_open(void);

#ifdef __cplusplus
}
#endif

#endif
