/*
 * Turns one event number into a fixed English sentence for the log. It keeps no state, and every
 * TransportEvent value has its own case. A number without a case still yields a text, so a caller
 * need not check it first.
 */
#include "corvane/updater/transport_events.h"

namespace corvane::updater {

std::string transportEventText(unsigned event) {
    // Matches the whole number, not its bits. Although each event is a single bit, a combination
    // such as 0x3 (EventResolving with EventNameResolved) matches no case and gives "Unknown
    // status: 3". The parameter is plain unsigned, so a TransportEvent added without a case here
    // compiles and is reported as unknown.
    switch (event) {
    case EventResolving: return "Looking up the IP address of a server name";
    case EventNameResolved: return "Successfully found the IP address of the server";
    case EventConnecting: return "Connecting to the server";
    case EventConnected: return "Successfully connected to the server";
    case EventSendingRequest: return "Sending the information request to the server";
    case EventRequestSent: return "Successfully sent the information request to the server";
    case EventReceivingResponse: return "Waiting for the server to respond to a request";
    case EventResponseReceived: return "Successfully received a response from the server";
    case EventClosingConnection: return "Closing the connection to the server";
    case EventConnectionClosed: return "Successfully closed the connection to the server";
    case EventHandleCreated: return "An HINTERNET handle has been created";
    case EventHandleClosing: return "This handle value has been terminated";
    case EventRedirect: return "An HTTP request is about to automatically redirect the request";
    case EventIntermediateResponse: return "Received an intermediate (100 level) status code message from the server";
    case EventSecureFailure:
        return "One or more errors were encountered while retrieving a Secure Sockets Layer (SSL) certificate from the "
               "server";
    case EventHeadersAvailable: return "The response header has been received and is available with WinHttpQueryHeaders";
    case EventDataAvailable: return "Data is available to be retrieved with WinHttpReadData";
    case EventReadComplete: return "Data was successfully read from the server";
    case EventWriteComplete: return "Data was successfully written to the server";
    case EventRequestError: return "An error occurred while sending an HTTP request";
    case EventRequestComplete: return "The request completed successfully";
    // Written in decimal, whereas the enum lists hexadecimal: 0x1000 appears as 4096.
    default: return "Unknown status: " + std::to_string(event);
    }
}

}  // namespace corvane::updater
