#include "corvane/workbook/gsf_source.h"

#include "corvane/workbook/library_messages.h"
#include "corvane/workbook/workbook_error.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-memory.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-input.h>
#include <gsf/gsf-utils.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace corvane::workbook {

template <class T>
void GsfRef<T>::reset() {
    if (p_) g_object_unref(p_);
    p_ = nullptr;
}
template class GsfRef<GsfInput>;
template class GsfRef<GsfInfile>;

namespace {

void initGsf() {
    static std::once_flag once;
    std::call_once(once, [] {
        installLibraryLogHandlers();
        gsf_init();
    });
}

std::string takeError(GError* err, const char* fallback) {
    std::string text = err && err->message ? err->message : fallback;
    if (err) g_error_free(err);
    return text;
}

}  // namespace

GsfStream GsfStream::openFile(const std::string& path) {
    initGsf();
    GError* err = nullptr;
    // A mapped file spares a copy of every block the compound file reads; stdio where mapping fails.
    GsfInput* in = gsf_input_mmap_new(path.c_str(), nullptr);
    if (!in) in = gsf_input_stdio_new(path.c_str(), &err);
    if (!in) throw WorkbookError(takeError(err, "File cannot be opened."), WorkbookFailure::CannotOpen);
    if (err) g_error_free(err);
    return GsfStream(GsfRef<GsfInput>(in));
}

GsfStream GsfStream::openMemory(const void* data, std::size_t size) {
    initGsf();
    static const guint8 empty = 0;
    GsfInput* in = gsf_input_memory_new(size ? static_cast<const guint8*>(data) : &empty,
                                        static_cast<gsf_off_t>(size), FALSE);
    if (!in) throw WorkbookError("The workbook cannot be read from memory.");
    return GsfStream(GsfRef<GsfInput>(in));
}

std::int64_t GsfStream::size() const { return gsf_input_size(input_.get()); }
std::int64_t GsfStream::tell() const {
    return gsf_input_tell(input_.get()) - static_cast<std::int64_t>(buffered());
}

bool GsfStream::read(void* buffer, std::size_t count) {
    if (count == 0) return true;
    const std::size_t have = buffered();
    if (count <= have) {
        std::memcpy(buffer, ahead_.data() + aheadPos_, count);
        aheadPos_ += count;
        return true;
    }
    const std::int64_t left = gsf_input_remaining(input_.get());
    if (static_cast<std::int64_t>(count - have) > left) return false;
    auto* out = static_cast<guint8*>(buffer);
    if (have) std::memcpy(out, ahead_.data() + aheadPos_, have);
    dropAhead();
    const std::size_t need = count - have;
    if (need >= kReadAhead) return gsf_input_read(input_.get(), need, out + have) != nullptr;
    ahead_.resize(static_cast<std::size_t>(std::min<std::int64_t>(left, static_cast<std::int64_t>(kReadAhead))));
    if (!gsf_input_read(input_.get(), ahead_.size(), ahead_.data())) {
        dropAhead();
        return false;
    }
    std::memcpy(out + have, ahead_.data(), need);
    aheadPos_ = need;
    return true;
}

bool GsfStream::seek(std::int64_t position) {
    if (position < 0 || position > size()) return false;
    // Within the read-ahead block nothing is read again.
    const std::int64_t end = gsf_input_tell(input_.get());
    const std::int64_t start = end - static_cast<std::int64_t>(ahead_.size());
    if (!ahead_.empty() && position >= start && position <= end) {
        aheadPos_ = static_cast<std::size_t>(position - start);
        return true;
    }
    dropAhead();
    return !gsf_input_seek(input_.get(), position, G_SEEK_SET);
}

bool GsfStream::skip(std::int64_t count) { return seek(tell() + count); }

std::vector<std::uint8_t> GsfStream::peek(std::size_t count) {
    // Read past the block: the input stays at 0 for whoever takes get() next.
    dropAhead();
    std::vector<std::uint8_t> head(std::min<std::int64_t>(static_cast<std::int64_t>(count), size()));
    gsf_input_seek(input_.get(), 0, G_SEEK_SET);
    if (!head.empty() && !gsf_input_read(input_.get(), head.size(), head.data())) head.clear();
    gsf_input_seek(input_.get(), 0, G_SEEK_SET);
    return head;
}

CompoundFile::CompoundFile(const GsfStream& source) {
    GError* err = nullptr;
    GsfInfile* f = gsf_infile_msole_new(source.get(), &err);
    if (!f) throw WorkbookError("The compound file cannot be read: " + takeError(err, "unknown error"));
    if (err) g_error_free(err);
    file_ = GsfRef<GsfInfile>(f);
}

std::vector<std::string> CompoundFile::childNames() const {
    std::vector<std::string> names;
    const int n = gsf_infile_num_children(file_.get());
    for (int i = 0; i < n; ++i) {
        const char* name = gsf_infile_name_by_index(file_.get(), i);
        names.emplace_back(name ? name : "");
    }
    return names;
}

GsfStream CompoundFile::openStream(const std::string& name) const {
    GsfInput* child = gsf_infile_child_by_name(file_.get(), name.c_str());
    if (!child) return GsfStream();
    if (GSF_IS_INFILE(child) && gsf_infile_num_children(GSF_INFILE(child)) >= 0) {
        g_object_unref(child);  // a storage, not a stream
        return GsfStream();
    }
    return GsfStream(GsfRef<GsfInput>(child));
}

GsfInfile* CompoundFile::openStorage(const std::string& name) const {
    GsfInput* child = gsf_infile_child_by_name(file_.get(), name.c_str());
    if (child && GSF_IS_INFILE(child)) return GSF_INFILE(child);
    if (child) g_object_unref(child);
    return nullptr;
}

bool isCompoundSignature(const std::vector<std::uint8_t>& head) {
    static const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    return head.size() >= 8 && std::memcmp(head.data(), sig, 8) == 0;
}

bool isZipSignature(const std::vector<std::uint8_t>& head) {
    return head.size() >= 4 && head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4;
}

}  // namespace corvane::workbook
