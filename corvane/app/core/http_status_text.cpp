/*
 * Turns an HTTP status code, given as text, into one readable line for the log. A constant table
 * pairs a code with its symbolic name and an English sentence; the lookup walks it from the top,
 * stops at the first equal code and joins the pieces. Codes stay text throughout, so nothing is
 * parsed and odd input simply finds no row. The table is fixed data and the function keeps no
 * state, so calls from several threads need no lock.
 */
#include "corvane/app/core/http_status_text.h"

namespace corvane {

namespace {

// One row of the table. Rows are filled by position and all three fields have the same type, so
// the compiler would not notice two of them swapped: keep the order here and in the braces below
// the same.
struct StatusText {
    const char* code;
    // Name and description go straight into string operations that need a real string, so a new
    // row must leave neither of them null.
    const char* name;
    const char* description;
};

// The rows are in ascending order, but the search does not rely on it. A code should stand here
// once, as a second row for it would never be reached. Long sentences are split into adjacent
// literals that the compiler joins, so the blank at the end of a piece is what keeps two words
// apart. Codes without a row, such as 308 or 429, come out as UNKNOWN.
const StatusText kStatusTexts[] = {
    {"100", "HTTP_STATUS_CONTINUE", "The request can be continued."},
    {"101", "HTTP_STATUS_SWITCH_PROTOCOLS", "The server has switched protocols in an upgrade header."},
    {"200", "HTTP_STATUS_OK", "The request completed successfully."},
    {"201", "HTTP_STATUS_CREATED", "The request has been fulfilled and resulted in the creation of a new resource."},
    {"202", "HTTP_STATUS_ACCEPTED",
     "The request has been accepted for processing, but the processing has not been completed."},
    {"203", "HTTP_STATUS_PARTIAL",
     "The returned meta information in the entity-header is not the definitive set available from the originating "
     "server."},
    {"204", "HTTP_STATUS_NO_CONTENT",
     "The server has fulfilled the request, but there is no new information to send back."},
    {"205", "HTTP_STATUS_RESET_CONTENT",
     "The request has been completed, and the client program should reset the document view that caused the request "
     "to be sent to allow the user to easily initiate another input action."},
    {"206", "HTTP_STATUS_PARTIAL_CONTENT", "The server has fulfilled the partial GET request for the resource."},
    {"300", "HTTP_STATUS_AMBIGUOUS", "The server couldn't decide what to return."},
    {"301", "HTTP_STATUS_MOVED",
     "The requested resource has been assigned to a new permanent URI (Uniform Resource Identifier), and any future "
     "references to this resource should be done using one of the returned URIs."},
    {"302", "HTTP_STATUS_REDIRECT",
     "The requested resource resides temporarily under a different URI (Uniform Resource Identifier)."},
    {"303", "HTTP_STATUS_REDIRECT_METHOD",
     "The response to the request can be found under a different URI (Uniform Resource Identifier) and should be "
     "retrieved using a GET HTTP verb on that resource."},
    {"304", "HTTP_STATUS_NOT_MODIFIED", "The requested resource has not been modified."},
    {"305", "HTTP_STATUS_USE_PROXY",
     "The requested resource must be accessed through the proxy given by the location field."},
    {"307", "HTTP_STATUS_REDIRECT_KEEP_VERB", "The redirected request keeps the same HTTP verb. HTTP/1.1 behavior."},
    {"400", "HTTP_STATUS_BAD_REQUEST", "The request could not be processed by the server due to invalid syntax."},
    {"401", "HTTP_STATUS_DENIED", "The requested resource requires user authentication."},
    {"402", "HTTP_STATUS_PAYMENT_REQ", "Not currently implemented in the HTTP protocol."},
    {"403", "HTTP_STATUS_FORBIDDEN", "The server understood the request, but is refusing to fulfill it."},
    {"404", "HTTP_STATUS_NOT_FOUND",
     "The server has not found anything matching the requested URI (Uniform Resource Identifier)."},
    {"405", "HTTP_STATUS_BAD_METHOD", "The HTTP verb used is not allowed."},
    {"406", "HTTP_STATUS_NONE_ACCEPTABLE", "No responses acceptable to the client were found."},
    {"407", "HTTP_STATUS_PROXY_AUTH_REQ", "Proxy authentication required."},
    {"408", "HTTP_STATUS_REQUEST_TIMEOUT", "The server timed out waiting for the request."},
    {"409", "HTTP_STATUS_CONFLICT",
     "The request could not be completed due to a conflict with the current state of the resource. The user should "
     "resubmit with more information."},
    {"410", "HTTP_STATUS_GONE",
     "The requested resource is no longer available at the server, and no forwarding address is known."},
    {"411", "HTTP_STATUS_LENGTH_REQUIRED",
     "The server refuses to accept the request without a defined content length."},
    {"412", "HTTP_STATUS_PRECOND_FAILED",
     "The precondition given in one or more of the request header fields evaluated to false when it was tested on "
     "the server."},
    {"413", "HTTP_STATUS_REQUEST_TOO_LARGE",
     "The server is refusing to process a request because the request entity is larger than the server is willing "
     "or able to process."},
    {"414", "HTTP_STATUS_URI_TOO_LONG",
     "The server is refusing to service the request because the request URI (Uniform Resource Identifier) is longer "
     "than the server is willing to interpret."},
    {"415", "HTTP_STATUS_UNSUPPORTED_MEDIA",
     "The server is refusing to service the request because the entity of the request is in a format not supported "
     "by the requested resource for the requested method."},
    {"449", "HTTP_STATUS_RETRY_WITH", "The request should be retried after doing the appropriate action."},
    {"500", "HTTP_STATUS_SERVER_ERROR",
     "The server encountered an unexpected condition that prevented it from fulfilling the request."},
    {"501", "HTTP_STATUS_NOT_SUPPORTED",
     "The server does not support the functionality required to fulfill the request."},
    {"502", "HTTP_STATUS_BAD_GATEWAY",
     "The server, while acting as a gateway or proxy, received an invalid response from the upstream server it "
     "accessed in attempting to fulfill the request."},
    {"503", "HTTP_STATUS_SERVICE_UNAVAIL", "The service is temporarily overloaded."},
    {"504", "HTTP_STATUS_GATEWAY_TIMEOUT", "The request was timed out waiting for a gateway."},
    {"505", "HTTP_STATUS_VERSION_NOT_SUP",
     "The server does not support the HTTP protocol version that was used in the request message."},
};

}  // namespace

std::string httpStatusText(std::string_view code) {
    for (const auto& s : kStatusTexts) {
        // Compares the whole text: "404" matches, while "40", "0404" and "404" with a blank after
        // it do not.
        if (code != s.code) continue;
        std::string text = std::string(s.name) + ": " + s.description;
        // "404" gives "(404) HTTP_STATUS_NOT_FOUND: The server has not found ...", but "401" gives
        // "HTTP_STATUS_DENIED: ..." with no number, so searching the log for "(401)" does not find
        // it.
        return code == "401" ? text : "(" + std::string(code) + ") " + text;
    }
    // The unmatched code is not part of this answer; a caller that wants it in the log has to add
    // it.
    return "UNKNOWN";
}

}  // namespace corvane
