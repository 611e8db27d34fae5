// uvac_BuildCube: a cube over the rows of a SELECT on the block's current connection, saved as XML
// or in our compact form (cube/cube_file.h). Failures after the SELECT is prepared are reported as
// errors of the calling statement, not raised; the result is always -1.
#include "tarnwick/block/cube/cube_file.h"
#include "tarnwick/block/data/block_data.h"
#include "tarnwick/block/functions/database_code.h"
#include "tarnwick/block/interpreter/block.h"
#include "tarnwick/block/runtime/block_error.h"
#include "tarnwick/block/runtime/convert.h"
#include "tarnwick/engine/text_routines.h"

#include <optional>
#include <string>
#include <vector>

namespace tarnwick::block {

namespace {

// The elements of an array argument (element 0 of a scalar is its value); none for NULL.
std::vector<Value> elementsOf(const CallContext& c, std::size_t i) {
    std::vector<Value> out;
    // A variable is read through its elements, an array value is copied whole, and any other value
    // that is not null counts as a single element.
    if (const VarValue* v = c.var(i)) {
        for (std::size_t k = 0; k < v->elementLength(); ++k) out.push_back(v->getElementAt(static_cast<std::int64_t>(k)));
    } else if (c.arg(i).type() == ValueType::Array) {
        out = c.arg(i).asArray().items;
    } else if (!c.arg(i).isNull()) {
        out.push_back(c.arg(i));
    }
    return out;
}

// Throws for an unknown field name. The call comes from inside the try of uvac_BuildCube, so the
// error is reported on the statement rather than raised.
int fieldOf(const data::ConnectionQuery& q, const std::string& name) {
    const int i = q.FieldIndex(name);
    if (i < 0) throw BlockError(BlockError::Kind::Argument, "Field not found: " + name);
    return i;
}

// Only dates take notice of wrap. Numbers carry both the double and their text, and types not
// listed become text members.
cube::MemberValue memberOf(const Value& v, cube::WrapTo wrap) {
    cube::MemberValue m;
    switch (v.type()) {
        case ValueType::Null: return cube::MemberValue::null();
        case ValueType::DateTime: return cube::wrapDate(v.asDateTime(), wrap);
        case ValueType::Int32:
        case ValueType::Int64:
        case ValueType::Decimal:
        case ValueType::Double:
            m.kind = cube::MemberValue::Kind::Number;
            m.number = toDouble(v);
            m.text = toText(v);
            return m;
        default:
            m.kind = cube::MemberValue::Kind::Text;
            m.text = toText(v);
            return m;
    }
}

// The file is UTF-8, as the block's texts and the query's are.
void buildAndSave(CallContext& c, data::ConnectionQuery& q, const std::string& fileName, const std::string& sql) {
    // Checks without converting: the text comes back unchanged or the whole build ends.
    const auto utf8 = [&](const std::string& text) {
        // bytes of set NONE that are no UTF-8 cannot stand in the file
        if (!IsUtf8(text)) throw CharsetError("A text of character set NONE is no UTF-8: the cube file cannot hold it");
        return text;
    };
    std::vector<cube::DimensionSpec> dims;
    // dimFields[i] is the query column of dims[i]; both grow by one per pass and must stay in
    // step.
    std::vector<int> dimFields;
    for (const Value& e : elementsOf(c, 2)) {
        cube::DimensionSpec d = cube::readDimension(e.isNull() ? std::string() : toText(e));
        dimFields.push_back(fieldOf(q, d.fieldName));
        // The name is replaced by the query's own before the alias and display name fall back to
        // it, so the defaults carry the query's form of the name.
        d.fieldName = q.FieldName(dimFields.back());
        if (d.alias.empty()) d.alias = d.fieldName;
        if (d.displayName.empty()) d.displayName = d.fieldName;
        for (std::string* text : {&d.fieldName, &d.alias, &d.displayName}) *text = utf8(*text);
        dims.push_back(std::move(d));
    }
    std::vector<cube::MeasureSpec> measures;
    // Paired with measures by position, as dimFields is with dims.
    std::vector<int> measureFields;
    for (const Value& e : elementsOf(c, 3)) {
        cube::MeasureSpec m = cube::readMeasure(e.isNull() ? std::string() : toText(e));
        measureFields.push_back(fieldOf(q, m.fieldName));
        m.fieldName = q.FieldName(measureFields.back());
        if (m.alias.empty()) m.alias = m.fieldName;
        for (std::string* text : {&m.fieldName, &m.alias, &m.format}) *text = utf8(*text);
        measures.push_back(std::move(m));
    }
    // One entry per row in each: keys holds a member for each dimension, values a number for each
    // measure. The whole result is held in memory before the cube is built.
    std::vector<std::vector<cube::MemberValue>> keys;
    std::vector<std::vector<std::optional<double>>> values;
    for (; !q.Eof(); q.Next()) {
        std::vector<cube::MemberValue> k;
        for (std::size_t d = 0; d < dims.size(); ++d) {
            k.push_back(memberOf(q.FieldValue(dimFields[d]), dims[d].wrapTo));
            if (k.back().kind == cube::MemberValue::Kind::Text)
                k.back().text = utf8(k.back().text);
        }
        std::vector<std::optional<double>> v;
        for (int f : measureFields) {
            const Value value = q.FieldValue(f);
            // A null stays an empty optional, so that a missing value is not mistaken for 0.
            v.push_back(value.isNull() ? std::nullopt : std::optional<double>(toDouble(value)));
        }
        keys.push_back(std::move(k));
        values.push_back(std::move(v));
    }
    // dims and measures are moved away here and must not be used afterwards. The file name is
    // first used in saveCube, so an error while reading fields or rows comes before any writing.
    const cube::Cube built = cube::buildCube(std::move(dims), std::move(measures), keys, values);
    cube::saveCube(built, utf8(sql), fileName);
}

// FileName, SelectSQL, Dimensions, Measures, Params: -1.
void uvac_BuildCube(CallContext& c) {
    // Set first, so that the early return and the reported errors also leave -1.
    c.result = Value::integer(-1);
    TUVABlock& block = *c.block;
    data::BlockData& d = data::DataOf(&block);
    // The block's current connection comes first, then the default one. If neither gives an active
    // connection, the call ends without reporting an error.
    data::BlockConnection* connection = d.Current() ? d.Current() : d.FindDefault();
    if (!connection || !connection->IsActive()) return;
    const std::string fileName = toText(c.arg(0));
    const std::string sql = toText(c.arg(1));
    std::unique_ptr<data::ConnectionQuery> q = connection->NewQuery();
    q->SetSql(sql);
    q->SetGoToFirstRecord(true);
    q->Prepare();  // its failure is raised
    try {
        const std::vector<Value> params = elementsOf(c, 4);
        // A null that is no variable leaves the parameters untouched. Otherwise each one is set:
        // with three parameters and the values 5 and 7, the third becomes null. Surplus values are
        // ignored.
        if (c.var(4) || !c.arg(4).isNull())
            for (int i = 0; i < q->ParamCount(); ++i)
                q->SetParamValue(i, static_cast<std::size_t>(i) < params.size() ? params[static_cast<std::size_t>(i)] : Value());
        q->Open();
        buildAndSave(c, *q, fileName, sql);
    } catch (const std::exception& e) {
        // current_exception must be taken inside the handler, while the exception is still being
        // handled.
        block.ReportBlockError(e, std::current_exception(), block.CurrentStatement, false);
    }
}

constexpr BodyEntry kBodies[] = {
    {"uvac_BuildCube", uvac_BuildCube},
};

}  // namespace

// buildTable does not name this group, so findBody sees it only once it has been passed to
// AddBodyGroup.
std::span<const BodyEntry> cubeBodies() { return kBodies; }

}  // namespace tarnwick::block
