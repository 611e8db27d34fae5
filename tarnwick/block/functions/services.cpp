/*
 * Provides the block language's built-in functions for Firebird administration through the
 * services manager: backup, restore, shutdown, bringing online and user maintenance. Each function
 * turns its text arguments into option lists, derives the log-in and server from them, then opens
 * a service manager for that call. The work runs inside guarded, so the call's value is NULL after
 * success and the failure's text otherwise, and the block can test it. Backup and restore also
 * route the service's verbose lines through a ServiceOutput, which must be opened after the
 * service and closed after the last line. The functions reach the interpreter through a name table
 * that has to be registered before they can be bound.
 */
#include "tarnwick/block/functions/services.h"

#include "fbapi/service.h"
#include "tarnwick/block/interpreter/callback_block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/block/utf8.h"
#include "tarnwick/engine/db_helpers.h"
#include "tarnwick/engine/option_lists.h"
#include "tarnwick/engine/script_error.h"
#include "tarnwick/engine/text_routines.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>

namespace tarnwick::block {

namespace {

// Firebird 3 hands a backup file's length to gbak as a signed 32-bit number.
constexpr std::int64_t kMaxSentLength = std::numeric_limits<std::int32_t>::max();

// Being noreturn lets callers such as requireNumber and serverOf end a branch with it and need no
// return value there. Inside guarded the thrown message becomes the call's result.
[[noreturn]] void fail(const std::string& message) { throw BlockError(BlockError::Kind::Argument, message); }

// NULL counts as empty text, so a NULL options argument behaves like an empty option list.
std::string textOf(const Value& v) { return v.isNull() ? std::string() : toText(v); }

TMyStringList optionList(const std::string& text) {
    TMyStringList list;
    list.SetOptionsText(Trim(text));
    return list;
}

// Trimmed value of a named option; a missing name and a blank value both give empty text, which
// callers use to fall back to another spelling.
std::string valueOf(const TMyStringList& list, std::string_view name) { return Trim(list.ReadString(name, "")); }

// Bare option words: whole items, without regard to case.
bool hasWord(const TMyStringList& list, std::initializer_list<std::string_view> words) {
    // The item is compared as a whole, so the word M matches an item M but not METADATA, and an
    // item such as M=1 does not match either.
    for (const std::string& item : list.Items())
        for (std::string_view w : words)
            if (utf8::equalNoCase(Trim(item), w)) return true;
    return false;
}

// The whole text must be a decimal number that fits 64 bits, else nullopt: "12" and "+12" give 12,
// while "12x", "12 " and empty text are refused. Spaces are not skipped here, so callers trim
// first.
std::optional<std::int64_t> wholeNumber(std::string_view text) {
    std::int64_t n = 0;
    // from_chars accepts a minus sign but no plus sign, so a leading plus is removed beforehand.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return n;
}

// The strict form of wholeNumber: text that is no number ends the call, and the message quotes it
// as it was given, before trimming.
std::int64_t requireNumber(const std::string& text) {
    if (auto n = wholeNumber(Trim(text))) return *n;
    fail("'" + text + "' is not a valid integer value");
}

int requireInt(const std::string& text) {
    const std::int64_t n = requireNumber(text);
    // Checked before the cast, because 2147483648 still parses as a 64-bit number but would change
    // its value when narrowed to int.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        fail("'" + text + "' is not a valid integer value");
    return static_cast<int>(n);
}

// The services manager of a connection text's server; no such transport as a named pipe or SPX here.
std::string serverOf(std::string_view connection) {
    switch (GetConnectionProtocol(connection)) {
        case 0: return ExtractServerName(connection);
        case 1: fail("Named pipe connections are not supported on this system: " + std::string(connection));
        case 2: fail("SPX connections are not supported on this system: " + std::string(connection));
        // Any other protocol value gives an empty server name, the same value securityServiceOf
        // uses to select the local services manager.
        default: return {};
    }
}

// USER (always taken, also empty), PASSWORD or else PAS, CLIENTLIB.
fbapi::ServiceParams loginOf(const TMyStringList& options, std::string server) {
    fbapi::ServiceParams p;
    p.server = std::move(server);
    p.user = options.ReadString("USER", "");
    p.password = options.ReadString("PASSWORD", "");
    // PAS is consulted when PASSWORD is missing or empty, so a non-empty PASSWORD wins if both are
    // given. User and password do not go through valueOf, so they are not trimmed here as the
    // client library is.
    if (p.password.empty()) p.password = options.ReadString("PAS", "");
    p.clientLibrary = valueOf(options, "CLIENTLIB");
    return p;
}

// The verbose output of a backup or restore: each line to the log file (LF ends) and the callback.
class ServiceOutput {
public:
    // A callback exists only when the call runs inside a block and the callback text is not blank;
    // otherwise callback_ stays null and Line skips it.
    ServiceOutput(CallContext& call, const std::string& callbackText) {
        if (call.block && !Trim(callbackText).empty())
            callback_ = std::make_unique<CallbackBlock>(*call.block, callbackText);
    }
    // Created once the service is attached; one that cannot be created ends the call.
    void OpenLog(const std::string& path) {
        if (path.empty()) return;
        // Opening with "wb" empties an existing file. Since this runs after the service manager is
        // constructed, a failed log-in leaves an earlier log as it was.
        log_.reset(std::fopen(path.c_str(), "wb"));
        if (!log_) fail("Cannot create the log file \"" + path + "\": " + std::strerror(errno));
        logPath_ = path;
    }
    bool Wanted(bool logFile) const { return logFile || callback_ != nullptr; }
    void Line(const std::string& line) {
        // Masked once, before the line splits towards the log and the callback, so both receive
        // the same masked text.
        const std::string masked = MaskPasswords(line);
        // A failed write does not stop the service: later lines are still attempted, the first
        // error code is kept, and Close reports it at the end.
        if (log_ && (std::fwrite(masked.data(), 1, masked.size(), log_.get()) != masked.size() ||
                     std::fputc('\n', log_.get()) == EOF) && !logError_)
            logError_ = errno;
        if (!callback_) return;
        try {
            callback_->Notify(Value::text(masked));
        } catch (const std::exception&) {
            // The callback's errors are its own (its error list); the service goes on.
        }
    }
    // Reached only when the service call returned normally. If that call throws, the destructor
    // closes the file through Closer and the service's own failure is what the caller sees.
    void Close() {
        if (!log_) return;
        // release() gives up ownership first, so Closer cannot close the same file again. Buffered
        // data may be written only at this point, so the result of fclose counts as a write result
        // too.
        if (std::fclose(log_.release()) != 0 && !logError_) logError_ = errno;
        if (logError_) fail("Cannot write the log file \"" + logPath_ + "\": " + std::strerror(logError_));
    }

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<CallbackBlock> callback_;
    std::unique_ptr<std::FILE, Closer> log_;
    std::string logPath_;
    int logError_ = 0;   // the first failed write's reason
};

// Runs the action; NULL after success, else the failure's whole message, passwords masked.
template <class Action>
void guarded(CallContext& call, Action&& action) {
    // Set before the action runs, so NULL remains as the success value and a result left from
    // earlier cannot be mistaken for a failure.
    call.result = Value();
    try {
        action();
    } catch (const std::exception& e) {
        call.result = Value::text(MaskPasswords(e.what()));
    } catch (...) {
        call.result = Value::text("Unknown error of the services manager");
    }
}

// Reads items of the form path or path=size. For "a.fbk=1G", "b.fbk=2000M", "c.fbk" the lengths
// become 1073741824, 2097152000 and 0. An unsized item that is not the last gets the largest
// length that can be sent, 2147483647.
std::vector<fbapi::BackupFile> backupFilesOf(const std::string& text) {
    const TMyStringList items = optionList(text);
    std::vector<fbapi::BackupFile> files;
    for (std::size_t i = 0; i < items.Count(); ++i) {
        const std::string& item = items[i];
        const bool sized = item.find('=') != std::string::npos;
        fbapi::BackupFile f{sized ? TMyStringList::NameOf(item) : item, kMaxSentLength};
        if (sized) f.length = BackupSizeOf(TMyStringList::ValueOf(item));
        // The limit applies to all files but the last. "2G" is 2147483648, one byte too many, so
        // it is refused for an earlier file but accepted for the last one, whose length is then
        // set to 0.
        const bool last = i + 1 == items.Count();
        if (!last && f.length > kMaxSentLength)
            fail("Backup file \"" + f.path + "\" is " + std::to_string(f.length) +
                 " bytes long: every backup file but the last must be at most 2147483647 bytes");
        if (last) f.length = 0;  // gbak ignores it, so the last file of any size works
        files.push_back(std::move(f));
    }
    return files;
}

void uvac_BackupDatabase(CallContext& c) {
    guarded(c, [&] {
        const std::string database = textOf(c.arg(0));
        // File sizes are parsed before the service manager is created, so a bad size fails the
        // call without contacting the server.
        const auto files = backupFilesOf(textOf(c.arg(1)));
        const TMyStringList o = optionList(textOf(c.arg(2)));
        fbapi::ServiceParams params = loginOf(o, serverOf(database));
        const std::string logFile = valueOf(o, "LogFile");
        fbapi::BackupOptions b;
        b.ignoreChecksums = hasWord(o, {"IGNORE", "IG"});
        b.ignoreLimbo = hasWord(o, {"LIMBO", "L"});
        b.metadataOnly = hasWord(o, {"METADATA", "META_DATA", "M"});
        b.noGarbageCollect = hasWord(o, {"GARBAGECOLLECT", "GARBAGE_COLLECT", "G"});
        b.oldDescriptions = hasWord(o, {"OLDDESCRIPTIONS", "OLD_DESCRIPTIONS", "OL"});
        b.nonTransportable = hasWord(o, {"NONTRANSPORTABLE", "NON_TRANSPORTABLE", "NT"});
        b.convertExternalTables = hasWord(o, {"CONVERT", "CO"});
        // Declared before the service and captured by reference in the line handler below, so it
        // has to outlive the backup call.
        ServiceOutput out(c, textOf(c.arg(3)));
        fbapi::ServiceManager service(params);
        out.OpenLog(logFile);
        fbapi::OutputLine line;
        // The handler stays empty when there is neither a log file nor a callback, so no lines are
        // formatted for nobody.
        if (out.Wanted(!logFile.empty())) line = [&out](const std::string& l) { out.Line(l); };
        service.backup(ExtractDatabasePath(database), files, b, line);
        out.Close();
    });
}

void uvac_RestoreDatabase(CallContext& c) {
    guarded(c, [&] {
        const TMyStringList backups = optionList(textOf(c.arg(0)));
        const TMyStringList targets = optionList(textOf(c.arg(1)));
        // Also guards the access to targets[0] further down, which needs at least one item.
        if (targets.Count() == 0) fail("No database to restore to");
        std::vector<fbapi::RestoreFile> files;
        for (const std::string& item : targets.Items()) {
            const bool sized = item.find('=') != std::string::npos;
            fbapi::RestoreFile f{ExtractDatabasePath(Trim(sized ? TMyStringList::NameOf(item) : item)), 0};
            // For a restore the number after the equals sign is a page count, not a byte size: it
            // takes no K, M or G suffix, and text that is no number ends the call.
            if (sized) f.pages = requireNumber(TMyStringList::ValueOf(item));
            files.push_back(std::move(f));
        }
        const TMyStringList o = optionList(textOf(c.arg(2)));
        fbapi::ServiceParams params = loginOf(o, serverOf(Trim(TMyStringList::NameOf(targets[0]))));
        const std::string logFile = valueOf(o, "LogFile");
        fbapi::RestoreOptions r;
        // The first spelling with a non-empty value wins. With none given the option keeps its
        // default; a value that is not an int ends the call, unlike the lenient WAIT of
        // uvac_ShutdownDatabase.
        std::string page = valueOf(o, "PageSize");
        if (page.empty()) page = valueOf(o, "Page_Size");
        if (!page.empty()) r.pageSize = requireInt(page);
        std::string buffers = valueOf(o, "PageBuffers");
        if (buffers.empty()) buffers = valueOf(o, "Buffers");
        if (buffers.empty()) buffers = valueOf(o, "BU");
        if (!buffers.empty()) r.buffers = requireInt(buffers);
        r.deactivateIndexes = hasWord(o, {"INACTIVE", "I", "DeactivateIndexes"});
        r.noShadow = hasWord(o, {"KILL", "K", "NoShadows"});
        r.noValidity = hasWord(o, {"NO_VALIDITY", "NoValidity", "N"});
        r.oneAtATime = hasWord(o, {"ONE_AT_A_TIME", "OneAtATime", "O"});
        r.replace = hasWord(o, {"REPLACE_DATABASE", "ReplaceDatabase", "REP"});
        r.useAllSpace = hasWord(o, {"USE_ALL_SPACE", "UseAllSpace", "USE"});
        r.metadataOnly = hasWord(o, {"METADATA", "META_DATA", "M"});
        // CREATE_DATABASE is the service's default when REPLACE_DATABASE is not given.
        ServiceOutput out(c, textOf(c.arg(3)));
        fbapi::ServiceManager service(params);
        out.OpenLog(logFile);
        fbapi::OutputLine line;
        if (out.Wanted(!logFile.empty())) line = [&out](const std::string& l) { out.Line(l); };
        service.restore(backups.Items(), files, r, line);
        out.Close();
    });
}

void uvac_ShutdownDatabase(CallContext& c) {
    guarded(c, [&] {
        const std::string database = textOf(c.arg(0));
        const TMyStringList o = optionList(textOf(c.arg(1)));
        // A missing or unreadable WAIT counts as 0 instead of failing the call.
        const int wait = static_cast<int>(wholeNumber(valueOf(o, "WAIT")).value_or(0));
        // Forced applies when neither word is given; if both are given, DenyTransaction wins
        // because it is tested first.
        auto mode = fbapi::ShutdownMode::Forced;
        if (hasWord(o, {"DenyTransaction"}))
            mode = fbapi::ShutdownMode::DenyTransactions;
        else if (hasWord(o, {"DenyAttachment"}))
            mode = fbapi::ShutdownMode::DenyAttachments;
        fbapi::ServiceManager service(loginOf(o, serverOf(database)));
        service.shutdown(ExtractDatabasePath(database), mode, wait);
    });
}

void uvac_OnlineDatabase(CallContext& c) {
    guarded(c, [&] {
        const std::string database = textOf(c.arg(0));
        const TMyStringList o = optionList(textOf(c.arg(1)));
        fbapi::ServiceManager service(loginOf(o, serverOf(database)));
        service.bringOnline(ExtractDatabasePath(database));
    });
}

// ConnectParams of the user functions: ServerName (else Server) and Protocol, SecurityDatabase
// (a security database of its own, e.g. for the embedded engine), then the log-in items.
fbapi::ServiceParams securityServiceOf(const std::string& connectParams) {
    const TMyStringList o = optionList(connectParams);
    std::string server = valueOf(o, "ServerName");
    if (server.empty()) server = valueOf(o, "Server");
    // The protocol matters only when a server is named. For example, ServerName=db1 with
    // Protocol=Local clears the server and uses the local services manager, while ServerName=db1
    // alone keeps db1.
    if (!server.empty()) {
        const std::string protocol = valueOf(o, "Protocol");
        if (utf8::equalNoCase(protocol, "NamedPipe") || utf8::equalNoCase(protocol, "SPX"))
            fail("The protocol " + protocol + " is not supported on this system: use TCP or Local");
        // Any other value than TCP (or none) keeps the local services manager.
        if (!protocol.empty() && !utf8::equalNoCase(protocol, "TCP")) server.clear();
    }
    fbapi::ServiceParams p = loginOf(o, server);
    p.securityDatabase = valueOf(o, "SecurityDatabase");
    return p;
}

fbapi::UserInfo userDataOf(const std::string& text) {
    const TMyStringList o = optionList(text);
    fbapi::UserInfo u;
    u.name = o.ReadString("UserName", "");
    u.password = o.ReadString("Password", "");
    u.firstName = o.ReadString("FirstName", "");
    u.middleName = o.ReadString("MiddleName", "");
    u.lastName = o.ReadString("LastName", "");
    // The numeric ids are lenient: missing or unreadable text gives 0.
    u.userId = static_cast<int>(wholeNumber(valueOf(o, "UserID")).value_or(0));
    u.groupId = static_cast<int>(wholeNumber(valueOf(o, "GroupID")).value_or(0));
    return u;
}

void uvac_CreateUser(CallContext& c) {
    guarded(c, [&] {
        // The user data is read before the service manager is created; the manager is a temporary
        // that lives until addUser has returned.
        const fbapi::UserInfo user = userDataOf(textOf(c.arg(1)));
        fbapi::ServiceManager(securityServiceOf(textOf(c.arg(0)))).addUser(user);
    });
}

void uvac_AlterUser(CallContext& c) {
    guarded(c, [&] {
        const fbapi::UserInfo user = userDataOf(textOf(c.arg(1)));
        fbapi::ServiceManager(securityServiceOf(textOf(c.arg(0)))).changeUser(user);
    });
}

void uvac_DropUser(CallContext& c) {
    guarded(c, [&] { fbapi::ServiceManager(securityServiceOf(textOf(c.arg(0)))).deleteUser(textOf(c.arg(1))); });
}

// Deletes the user when the server lists it (any case), then adds it; the add is tried also when
// the first part failed, and its failure, when it fails, is the one reported.
void uvac_RecreateUser(CallContext& c) {
    // Doubles as a flag: it stays null until the user data has been read, so the second step knows
    // whether there is anything to add.
    const fbapi::UserInfo* user = nullptr;
    fbapi::UserInfo data;
    guarded(c, [&] {
        data = userDataOf(textOf(c.arg(1)));
        user = &data;
        fbapi::ServiceManager service(securityServiceOf(textOf(c.arg(0))));
        for (const fbapi::UserInfo& listed : service.users())
            if (utf8::equalNoCase(listed.name, data.name)) service.deleteUser(listed.name);
    });
    // Saved because the second guarded call resets the result to NULL before it runs.
    const Value first = c.result;
    guarded(c, [&] {
        if (!user) return;
        fbapi::ServiceManager(securityServiceOf(textOf(c.arg(0)))).addUser(*user);
    });
    // NULL here means the add succeeded or was skipped, so a failure of the first step, if there
    // was one, still reaches the caller.
    if (c.result.isNull()) c.result = first;
}

void uvac_GetUsers(CallContext& c) {
    // Resolved outside guarded, so an error raised by requireVar leaves the function as an
    // exception instead of becoming the result text.
    VarValue& names = c.requireVar(1, "uvac_GetUsers");
    VarValue* full = c.count() > 2 ? &c.requireVar(2, "uvac_GetUsers") : nullptr;
    // Cleared before the server is asked, so a failed query leaves the arrays empty rather than
    // holding names from an earlier call.
    names.clearElements();
    if (full) full->clearElements();
    guarded(c, [&] {
        const auto users = fbapi::ServiceManager(securityServiceOf(textOf(c.arg(0)))).users();
        for (std::size_t i = 0; i < users.size(); ++i) {
            const fbapi::UserInfo& u = users[i];
            const auto index = static_cast<std::int64_t>(i);
            names.setElementAt(index, Value::text(u.name));
            // Both arrays use the same zero-based index, so element i of each describes the same
            // user. The keys written are those userDataOf reads, without a password.
            if (full)
                full->setElementAt(index, Value::text("[UserData]\r\nUserName=" + u.name + "\r\nFirstName=" + u.firstName +
                                                      "\r\nMiddleName=" + u.middleName + "\r\nLastName=" + u.lastName +
                                                      "\r\nUserID=" + std::to_string(u.userId) +
                                                      "\r\nGroupID=" + std::to_string(u.groupId)));
        }
    });
}

// Maps the registered names to their routines; a new service function needs a row here to be
// included in serviceBodies.
constexpr BodyEntry kBodies[] = {
    {"uvac_AlterUser", uvac_AlterUser},
    {"uvac_BackupDatabase", uvac_BackupDatabase},
    {"uvac_CreateUser", uvac_CreateUser},
    {"uvac_DropUser", uvac_DropUser},
    {"uvac_GetUsers", uvac_GetUsers},
    {"uvac_OnlineDatabase", uvac_OnlineDatabase},
    {"uvac_RecreateUser", uvac_RecreateUser},
    {"uvac_RestoreDatabase", uvac_RestoreDatabase},
    {"uvac_ShutdownDatabase", uvac_ShutdownDatabase},
};

}  // namespace

// Converts a size with an optional K, M or G suffix of either case, in powers of 1024: "10k" gives
// 10240 and "500" gives 500. A suffix alone, or a space between number and suffix, is refused
// because the rest must be a whole number.
std::int64_t BackupSizeOf(std::string_view text) {
    std::string t = Trim(text);
    for (char& ch : t) ch = static_cast<char>(utf8::upper(static_cast<unsigned char>(ch)));
    std::int64_t unit = 1;
    if (!t.empty()) {
        switch (t.back()) {
            case 'K': unit = std::int64_t{1} << 10; break;
            case 'M': unit = std::int64_t{1} << 20; break;
            case 'G': unit = std::int64_t{1} << 30; break;
            default: break;
        }
        if (unit != 1) t.pop_back();
    }
    const auto n = wholeNumber(t);
    if (!n) fail("'" + std::string(text) + "' is not a valid backup file size");
    // Dividing the limit by the unit tests for overflow without causing it: with G the largest
    // number accepted is 8589934591. Negative sizes are refused here as well.
    if (*n < 0 || *n > std::numeric_limits<std::int64_t>::max() / unit)
        fail("'" + std::string(text) + "' is out of range for a backup file size");
    return *n * unit;
}

// The span points into a table with static storage, so it remains valid for the whole run.
std::span<const BodyEntry> serviceBodies() { return kBodies; }

void RegisterServiceBodies() {
    // Initialising a local static makes repeated or concurrent calls register the group once; if
    // AddBodyGroup throws, the next call tries again.
    static const bool once = [] {
        AddBodyGroup(serviceBodies());
        return true;
    }();
    (void)once;
}

}  // namespace tarnwick::block
