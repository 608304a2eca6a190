/*
 * Keeps a result's rows in memory, read on first need through the engine's readRows, and runs the
 * cursor and the edit state over them. Reads go through currentRow, which prefers a detached added
 * row, then the fetched row at m_pos; a row marked stale is read again by its identity before its
 * values are used. Editing fills m_buffer (through addNew, or the first setField on a row) and
 * marks columns in m_dirty. finishEdit, called by update and before any move or new row, writes
 * the buffer through insertRow or updateRow and puts the written row back as stale.
 */
#include "database/BufferedRecordset.h"

using namespace Qt::StringLiterals;

namespace dmgclr {

BufferedRecordset::BufferedRecordset(QString errorSource, CursorType cursor, QString table)
    : m_errorSource(std::move(errorSource)), m_cursor(cursor), m_table(std::move(table))
{
}

void BufferedRecordset::raise(qint32 number, const QString &description) const
{
    throw ModuleError(number, m_errorSource, description);
}

bool BufferedRecordset::eof() const
{
    // A closed recordset reports the end so loops stop without raising, and an added row not yet
    // merged with the rows read counts as a current row.
    if (m_closed)
        return true;
    if (m_detached)
        return false;
    ensureFetched();
    return m_pos >= m_rows.size();
}

void BufferedRecordset::moveNext()
{
    checkOpen();
    finishEdit();
    // Taken before fetching, because ensureFetched clears m_detached and moves m_pos onto the
    // added row (or to the end when it is not found); moving from the added row is then allowed
    // even at the end.
    const bool onAdded = m_detached.has_value();
    ensureFetched(); // stands on the added row among the rows read
    if (!onAdded && m_pos >= m_rows.size())
        raise(ErrorNumber::NoCurrentRecord,
              u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
              "requires a current record."_s);
    ++m_pos;
    m_moved = true;
}

void BufferedRecordset::moveFirst()
{
    checkOpen();
    finishEdit();
    // Only a forward-only result that has already moved refuses; one that has not moved may go
    // back to its first row, as may every other cursor type.
    if (m_cursor == CursorType::ForwardOnly && m_moved)
        raise(FetchBackward, u"Rowset does not support fetching backward."_s);
    ensureFetched();
    m_pos = 0;
}

int BufferedRecordset::fieldCount() const
{
    return int(columnNames().size());
}

QString BufferedRecordset::fieldName(int index) const
{
    if (index < 0 || index >= columnNames().size())
        raise(ErrorNumber::ItemNotFound,
              u"Item cannot be found in the collection corresponding to the requested name or ordinal ("_s
                  + QString::number(index) + u")."_s);
    return columnNames()[index];
}

QVariant BufferedRecordset::field(int index) const
{
    checkOpen();
    // An out-of-range index is passed to fieldName so both give the same ItemNotFound message.
    if (index < 0 || index >= columnNames().size())
        fieldName(index); // raises ItemNotFound
    // While an add or change is pending, reads see the edit buffer, not the stored row.
    if (m_edit != Edit::None)
        return m_buffer.values[index];
    Row *row = currentRow();
    if (!row)
        raise(ErrorNumber::NoCurrentRecord,
              u"Either BOF or EOF is True, or the current record has been deleted. Requested operation "
              "requires a current record."_s);
    return value(*row, index);
}

QString BufferedRecordset::fieldText(int index) const
{
    checkOpen();
    if (m_edit == Edit::None && index >= 0 && index < columnNames().size()) {
        const Row *row = currentRow();
        // The text comes straight from the engine's result only for an unedited row that was not
        // written here; a stale row goes through field so it is read back first.
        if (row && row->source >= 0 && !row->stale)
            return sourceText(row->source, index);
    }
    return convert::toText(field(index));
}

QVariant BufferedRecordset::field(QStringView name) const
{
    const int index = columnIndex(name);
    if (index < 0)
        raise(ErrorNumber::ItemNotFound,
              u"Item cannot be found in the collection corresponding to the requested name or ordinal ("_s + name
                  + u")."_s);
    return field(index);
}

int BufferedRecordset::recordCount()
{
    checkOpen();
    // Forward-only answers -1 without reading, so counting never forces the rows into memory.
    if (m_cursor == CursorType::ForwardOnly)
        return -1;
    ensureFetched();
    return int(m_rows.size());
}

void BufferedRecordset::addNew()
{
    checkOpen();
    checkEditable();
    finishEdit();
    m_edit = Edit::Add;
    // The buffer of the previous row is reused: adding rows allocates nothing per row.
    const qsizetype n = columnNames().size();
    if (m_buffer.values.size() != n)
        m_buffer.values = QVariantList(n);
    else
        for (QVariant &v : m_buffer.values)
            v = QVariant();
    m_buffer.id = QVariant();
    m_buffer.source = -1;
    // Every column starts unmarked, so insertRow writes only the columns given a value and the
    // table's defaults fill the rest.
    m_dirty.assign(size_t(n), false);
}

void BufferedRecordset::setField(QStringView name, const QVariant &value)
{
    checkOpen();
    checkEditable();
    const int index = columnIndex(name);
    if (index < 0)
        field(name); // raises ItemNotFound
    // The first setField on an existing row copies all its values (reading a stale row back) into
    // the buffer and starts a change; later calls only overwrite and mark.
    if (m_edit == Edit::None) {
        Row *row = currentRow();
        if (!row)
            field(index); // raises NoCurrentRecord
        Row copy;
        // The identity comes from the engine's result for a result-backed row, else from the row
        // itself, so the later update finds the same table row.
        copy.id = idOf(*row);
        const int n = int(columnNames().size());
        copy.values.reserve(n);
        for (int i = 0; i < n; ++i)
            copy.values.append(this->value(*row, i));
        m_buffer = std::move(copy);
        m_dirty.assign(size_t(n), false);
        m_edit = Edit::Change;
    }
    m_buffer.values[index] = value;
    m_dirty[size_t(index)] = true;
}

void BufferedRecordset::update()
{
    checkOpen();
    checkEditable();
    finishEdit();
}

void BufferedRecordset::close()
{
    // A pending edit is dropped, not written, and the engine lets go of what it holds before the
    // rows are cleared.
    m_edit = Edit::None;
    release();
    m_rows.clear();
    m_detached.reset();
    m_closed = true;
}

QVariant BufferedRecordset::sourceValue(int, int) const
{
    return {};
}

QString BufferedRecordset::sourceText(int source, int index) const
{
    return convert::toText(sourceValue(source, index));
}

QVariant BufferedRecordset::sourceId(int) const
{
    return {};
}

void BufferedRecordset::checkOpen() const
{
    if (m_closed)
        raise(ObjectClosed, u"Operation is not allowed when the object is closed."_s);
}

void BufferedRecordset::checkEditable() const
{
    // An empty table name marks a result not opened on one table, so no edit may start.
    if (m_table.isEmpty())
        raise(NotUpdatable, u"Current Recordset does not support updating. This may be a limitation of the "
                            "provider, or of the selected locktype."_s);
}

BufferedRecordset::Row *BufferedRecordset::currentRow() const
{
    if (m_detached)
        return &*m_detached;
    ensureFetched();
    // Past the end, or on an empty result, there is no current row and callers raise
    // NoCurrentRecord.
    return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr;
}

void BufferedRecordset::ensureFetched() const
{
    // Const readers fetch lazily; this cast is why the row members are mutable.
    if (!m_fetched)
        const_cast<BufferedRecordset *>(this)->fetch();
}

void BufferedRecordset::fetch()
{
    m_rows = readRows();
    m_fetched = true;
    m_pos = 0;
    if (m_detached) {
        // The rows now include the one added before they were read: stand on it.
        m_pos = m_rows.size();
        // Example: a row added with id 7 before any read, then rows read with ids 5, 7 and 9, puts
        // m_pos at 1; if 7 is not among them m_pos stays at 3, the end.
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (idOf(m_rows[i]) == m_detached->id) {
                m_pos = i;
                break;
            }
        }
        m_detached.reset();
    }
}

QVariant BufferedRecordset::idOf(const Row &row) const
{
    return row.source >= 0 ? sourceId(row.source) : row.id;
}

QVariant BufferedRecordset::value(Row &row, int index) const
{
    // A stale row is read back first, so values the database set show.
    if (row.stale)
        refresh(row);
    if (row.source >= 0)
        return sourceValue(row.source, index);
    return row.values[index];
}

void BufferedRecordset::refresh(Row &row) const
{
    QVariantList values;
    if (readRow(row.id, values))
        row.values = std::move(values);
    // Gone (deleted by someone else): the values last read or written here stay.
    row.values.resize(columnNames().size());
    row.stale = false;
}

void BufferedRecordset::finishEdit()
{
    if (m_edit == Edit::None)
        return;
    const Edit edit = m_edit;
    m_edit = Edit::None; // a failed write leaves no edit pending
    if (edit == Edit::Add)
        insertBuffer();
    else
        updateBuffer();
}

void BufferedRecordset::insertBuffer()
{
    Row added;
    // insertRow runs first; if it raises, nothing is appended and the position does not move.
    added.id = insertRow(m_dirty, m_buffer.values);
    added.values = m_buffer.values; // until read back
    added.stale = true;
    // Before any fetch the row cannot join m_rows, which fetch replaces, so it waits as the
    // detached row.
    if (m_fetched) {
        m_rows.push_back(std::move(added));
        m_pos = m_rows.size() - 1;
    } else {
        m_detached = std::move(added);
    }
}

void BufferedRecordset::updateBuffer()
{
    // A change that set no column writes nothing and raises nothing.
    if (std::find(m_dirty.begin(), m_dirty.end(), true) == m_dirty.end())
        return;
    // The row is written by the identity copied when the change began, and may come back with
    // another identity.
    const std::optional<QVariant> id = updateRow(m_buffer.id, m_dirty, m_buffer.values);
    if (!id)
        raise(RowNotFound,
              u"Row cannot be located for updating. Some values may have been changed since it was last read."_s);
    Row changed;
    changed.id = *id;
    changed.values = m_buffer.values;
    changed.stale = true;
    // The changed row replaces the current one, marked stale so its stored values are read next
    // time.
    if (m_detached)
        *m_detached = std::move(changed);
    else if (m_pos < m_rows.size())
        m_rows[m_pos] = std::move(changed);
}

} // namespace dmgclr
