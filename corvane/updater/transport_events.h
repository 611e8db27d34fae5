#pragma once
// The steps of one HTTP request as the second transport reports them to the
// log. The numbers are those the program's log has always shown support, so
// old and new logs read alike.
#include <string>

namespace corvane::updater {

enum TransportEvent : unsigned {
    EventResolving = 0x1,
    EventNameResolved = 0x2,
    EventConnecting = 0x4,
    EventConnected = 0x8,
    EventSendingRequest = 0x10,
    EventRequestSent = 0x20,
    EventReceivingResponse = 0x40,
    EventResponseReceived = 0x80,
    EventClosingConnection = 0x100,
    EventConnectionClosed = 0x200,
    EventHandleCreated = 0x400,
    EventHandleClosing = 0x800,
    EventRedirect = 0x4000,
    EventIntermediateResponse = 0x8000,
    EventSecureFailure = 0x10000,
    EventHeadersAvailable = 0x20000,
    EventDataAvailable = 0x40000,
    EventReadComplete = 0x80000,
    EventWriteComplete = 0x100000,
    EventRequestError = 0x200000,
    EventRequestComplete = 0x400000,
};

// The log text of an event; "Unknown status: N" for a number not above.
std::string transportEventText(unsigned event);

}  // namespace corvane::updater
