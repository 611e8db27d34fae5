// Waiting for a database event posted on one of the block's Firebird connections.
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/data/bodies_data.h"
#include "tarnwick/block/data/event_alerter.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/runtime/event_pump.h"
#include "tarnwick/engine/engine_database.h"

#include <chrono>

namespace tarnwick::block::data {

namespace {

// The event's name when it came, NULL when the time ran out (Timeout 0: no limit). Only posts
// after the call began count; the pump runs while it waits, so the answer comes at once.
void uvac_WaitForEvent(CallContext& c) {
    c.result = Value();
    const std::int32_t timeout = toInt32(c.arg(2));
    const std::string name = toText(c.arg(1));
    BlockConnection* connection = DataOf(c.block).Handles().find<BlockConnection>(c.arg(0));
    if (!connection || !connection->IsFirebird() || !connection->Database() || !connection->Database()->Connected())
        throw BlockError(BlockError::Kind::Argument,
                         "uvac_WaitForEvent: " + (c.arg(0).isNull() ? std::string("NULL") : toText(c.arg(0))) +
                             " is no handle of an open Firebird connection");
    EventAlerter alerter(connection->Database()->Handle());
    alerter.AddEvent(name);
    std::string alerted;
    alerter.SetOnEventAlert([&alerted](const std::string& event, unsigned long, bool&) { alerted = event; });
    alerter.RegisterEvents();
    const auto limit = timeout > 0 ? std::chrono::duration_cast<EventPump::Clock::duration>(std::chrono::milliseconds(timeout))
                                   : EventPump::Clock::duration(std::chrono::hours(24 * 365 * 50));
    if (EventPump::ForThisThread()->RunUntil([&] { return alerted == name; }, limit)) c.result = Value::text(name);
}

constexpr BodyEntry kBodies[] = {
    {"uvac_WaitForEvent", uvac_WaitForEvent},
};

}  // namespace

std::span<const BodyEntry> eventBodies() { return kBodies; }

}  // namespace tarnwick::block::data
