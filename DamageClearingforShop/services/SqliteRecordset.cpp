// The recordsets: read straight from the engine as it steps (forward-only, read-only), or
// read into memory, where a result on "select * from TABLE ..." also adds and changes rows.

#include "services/SqliteCore.h"

#include <optional>

namespace dmgclr::sqlitedetail {

// A forward-only, read-only result read straight from the engine as it steps.
class StreamRecordset final : public Recordset {
public:
    StreamRecordset(std::shared_ptr<Core> core, Lease lease, std::shared_ptr<const Shape> shape)
        : m_core(std::move(core)), m_lease(std::move(lease)), m_shape(std::move(shape))
    {
        advance();
    }

    bool eof() const override { return m_eof; }
    void moveNext() override
    {
        if (m_closed)
            raiseClosed();
        if (m_eof)
            raiseNoCurrentRecord();
        m_moved = true;
        advance();
    }
    void moveFirst() override
    {
        if (m_closed)
            raiseClosed();
        if (m_moved)
            raise(FetchBackward, u"Rowset does not support fetching backward."_s);
    }
    int fieldCount() const override { return int(m_shape->names.size()); }
    QString fieldName(int index) const override
    {
        if (index < 0 || index >= m_shape->names.size())
            raiseItemNotFound(QString::number(index));
        return m_shape->names[index];
    }
    QVariant field(int index) const override
    {
        if (m_eof) {
            if (m_closed)
                raiseClosed();
            raiseNoCurrentRecord();
        }
        if (index < 0 || index >= int(m_shape->kinds.size()))
            raiseItemNotFound(QString::number(index));
        return readColumn(m_lease.get(), index + m_shape->offset, m_shape->kinds[size_t(index)]);
    }
    QVariant field(QStringView name) const override
    {
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        return field(index);
    }
    QString fieldText(int index) const override
    {
        if (m_eof) {
            if (m_closed)
                raiseClosed();
            raiseNoCurrentRecord();
        }
        if (index < 0 || index >= int(m_shape->kinds.size()))
            raiseItemNotFound(QString::number(index));
        return readColumnText(m_lease.get(), index + m_shape->offset, m_shape->kinds[size_t(index)]);
    }
    int recordCount() override { return -1; }
    void addNew() override { raiseNotUpdatable(); }
    void setField(QStringView, const QVariant &) override { raiseNotUpdatable(); }
    void update() override { raiseNotUpdatable(); }
    void close() override
    {
        m_lease.release();
        m_eof = true;
        m_closed = true;
    }

private:
    void advance()
    {
        if (m_core->step(m_lease.get(), u"Recordset.MoveNext"_s) == SQLITE_DONE) {
            m_eof = true;
            m_lease.release(); // no read lock held past the last row
        } else {
            m_eof = false;
        }
    }

    std::shared_ptr<Core> m_core;
    Lease m_lease;
    std::shared_ptr<const Shape> m_shape;
    bool m_eof = true;
    bool m_moved = false;
    bool m_closed = false;
};

// A result read into memory: moves back to the first row, counts its rows and, when opened on
// "select * from TABLE ...", adds and changes rows of that table through the row id.
class BufferedRecordset final : public Recordset {
public:
    struct Row {
        qint64 rowid = 0;
        QVariantList values;
        bool stale = false; // written by this recordset; read back from the table when next used
    };

    BufferedRecordset(std::shared_ptr<Core> core, QString sql, std::shared_ptr<const Shape> shape,
                      QVariantList params, CursorType cursor, QString table)
        : m_core(std::move(core)), m_sql(std::move(sql)), m_shape(std::move(shape)), m_params(std::move(params)),
          m_cursor(cursor), m_table(std::move(table))
    {
        if (m_table.isEmpty())
            fetch(); // a plain query runs now, as the platform's does
    }

    bool eof() const override
    {
        if (m_closed)
            return true;
        if (m_detached)
            return false;
        ensureFetched();
        return m_pos >= m_rows.size();
    }
    // A pending add or change is written before the position moves. With a detached row,
    // ensureFetched reads the table and stands on the added row, and the increment then steps past
    // it.
    void moveNext() override
    {
        checkOpen();
        finishEdit();
        if (m_detached) {
            ensureFetched();
            ++m_pos;
            return;
        }
        ensureFetched();
        if (m_pos >= m_rows.size())
            raiseNoCurrentRecord();
        ++m_pos;
    }
    void moveFirst() override
    {
        checkOpen();
        finishEdit();
        ensureFetched();
        m_pos = 0;
    }
    int fieldCount() const override { return int(m_shape->names.size()); }
    QString fieldName(int index) const override
    {
        if (index < 0 || index >= m_shape->names.size())
            raiseItemNotFound(QString::number(index));
        return m_shape->names[index];
    }
    // While an add or change is pending, reads come from the edit buffer, so unsaved values are
    // seen. A stale row is read back from the table by its row id before its value is returned.
    QVariant field(int index) const override
    {
        checkOpen();
        if (index < 0 || index >= m_shape->names.size())
            raiseItemNotFound(QString::number(index));
        if (m_edit != Edit::None)
            return m_buffer.values[index];
        Row *row = currentRow();
        if (!row)
            raiseNoCurrentRecord();
        if (row->stale)
            refresh(*row);
        return row->values[index];
    }
    QVariant field(QStringView name) const override
    {
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        return field(index);
    }
    // A forward-only cursor answers -1 without reading. Other cursors read every row first, so the
    // count includes rows added since.
    int recordCount() override
    {
        checkOpen();
        if (m_cursor == CursorType::ForwardOnly)
            return -1;
        ensureFetched();
        return int(m_rows.size());
    }

    // Any previous edit is written first. The dirty flags all start false, so only the columns
    // later set through setField go into the insert.
    void addNew() override
    {
        checkOpen();
        if (m_table.isEmpty())
            raiseNotUpdatable();
        finishEdit();
        m_edit = Edit::Add;
        // The buffer of the previous row is reused: adding rows allocates nothing per row.
        const qsizetype n = m_shape->names.size();
        if (m_buffer.values.size() != n)
            m_buffer.values = QVariantList(n);
        else
            for (QVariant &v : m_buffer.values)
                v = QVariant();
        m_buffer.rowid = 0;
        m_dirty.assign(size_t(n), false);
    }
    // The first setField on an existing row copies it, refreshed if stale, into the buffer and
    // starts a change. Later calls, or calls during an add, only write the buffer. For example,
    // setting "Qty" to 5 on the row with row id 12 copies row 12 and marks only Qty as dirty.
    void setField(QStringView name, const QVariant &value) override
    {
        checkOpen();
        if (m_table.isEmpty())
            raiseNotUpdatable();
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        if (m_edit == Edit::None) {
            Row *row = currentRow();
            if (!row)
                raiseNoCurrentRecord();
            if (row->stale)
                refresh(*row);
            m_buffer = *row;
            m_dirty.assign(size_t(m_shape->names.size()), false);
            m_edit = Edit::Change;
        }
        m_buffer.values[index] = value;
        m_dirty[size_t(index)] = true;
    }
    // Writes the pending add or change. With nothing pending it does nothing.
    void update() override
    {
        checkOpen();
        if (m_table.isEmpty())
            raiseNotUpdatable();
        finishEdit();
    }
    // A pending edit is dropped, not written. Releasing the insert lease hands its prepared
    // statement back.
    void close() override
    {
        m_edit = Edit::None;
        m_insertLease.release();
        m_rows.clear();
        m_detached.reset();
        m_closed = true;
    }

private:
    enum class Edit { None, Add, Change };

    void checkOpen() const
    {
        if (m_closed)
            raiseClosed();
    }

    // Gives the detached row while the table is unread. Otherwise it reads the rows if needed and
    // gives null past the last row.
    Row *currentRow() const
    {
        if (m_detached)
            return &*m_detached;
        ensureFetched();
        return m_pos < m_rows.size() ? &m_rows[m_pos] : nullptr;
    }

    void ensureFetched() const
    {
        if (m_fetched)
            return;
        // fetch changes the row members, so the const accessors reach it through a cast.
        const_cast<BufferedRecordset *>(this)->fetch();
    }

    // The entry is asked for with the shape's offset. When the offset is above zero, column 0
    // holds the row id and the visible columns follow it. Rows are gathered in a local vector, so
    // a failing step leaves m_rows as it was.
    void fetch()
    {
        const QString routine = u"Recordset.Open"_s;
        Entry &e = m_core->entry(m_sql, routine, m_shape->offset);
        Lease lease = m_core->acquire(m_sql, e, routine);
        sqlite3_stmt *stmt = lease.get();
        m_core->bind(stmt, m_params, routine);
        const int n = int(m_shape->kinds.size());
        const int offset = m_shape->offset;
        std::vector<Row> rows;
        while (m_core->step(stmt, routine) == SQLITE_ROW) {
            Row row;
            if (offset > 0)
                row.rowid = sqlite3_column_int64(stmt, 0);
            row.values.reserve(n);
            for (int i = 0; i < n; ++i)
                row.values.append(readColumn(stmt, i + offset, m_shape->kinds[size_t(i)]));
            rows.push_back(std::move(row));
        }
        m_rows = std::move(rows);
        m_fetched = true;
        m_pos = 0;
        // If the added row is not among the rows read, m_pos stays at the end and eof() is true.
        // For example, with three rows read and the added row id found second, m_pos becomes 1.
        if (m_detached) {
            // The rows now include the one added before they were read: stand on it.
            m_pos = m_rows.size();
            for (size_t i = 0; i < m_rows.size(); ++i) {
                if (m_rows[i].rowid == m_detached->rowid) {
                    m_pos = i;
                    break;
                }
            }
            m_detached.reset();
        }
    }

    // Runs "select * from TABLE where _rowid_ = ?" and reads columns from 0, with no row-id
    // offset. If the row is gone, the values already held are kept. Either way the row is no
    // longer stale.
    void refresh(Row &row) const
    {
        const QString sql = u"select * from "_s + m_table + u" where _rowid_ = ?"_s;
        const QString routine = u"Recordset.Resync"_s;
        Entry &e = m_core->entry(sql, routine);
        Lease lease = m_core->acquire(sql, e, routine);
        m_core->bind(lease.get(), {row.rowid}, routine);
        row.values.resize(m_shape->names.size());
        if (m_core->step(lease.get(), routine) == SQLITE_ROW) {
            for (int i = 0; i < row.values.size(); ++i)
                row.values[i] = readColumn(lease.get(), i, m_shape->kinds[size_t(i)]);
        }
        row.stale = false;
    }

    // m_edit is cleared before the write, so an exception from insertBuffer or updateBuffer does
    // not make the next move retry it.
    void finishEdit()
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

    // The insert text is rebuilt only when the set of columns set differs from the last insert.
    // Names are double-quoted, with inner quotes doubled. For example, flags [true,false,true]
    // over A,B,C give insert into T ("A","C") values (?,?). With no column set, "default values"
    // is used.
    void insertBuffer()
    {
        const QString routine = u"Recordset.Update"_s;
        if (m_dirty != m_insertMask || m_insertSql.isEmpty()) {
            // The held statement belongs to the old text, so it is given up before a new one is
            // prepared.
            m_insertLease.release();
            QString columns;
            QString marks;
            for (size_t i = 0; i < m_dirty.size(); ++i) {
                if (!m_dirty[i])
                    continue;
                if (!columns.isEmpty()) {
                    columns += u',';
                    marks += u',';
                }
                columns += u'"' + QString(m_shape->names[qsizetype(i)]).replace(u'"', u"\"\""_s) + u'"';
                marks += u'?';
            }
            if (columns.isEmpty())
                m_insertSql = u"insert into "_s + m_table + u" default values"_s;
            else
                m_insertSql = u"insert into "_s + m_table + u" ("_s + columns + u") values ("_s + marks + u')';
            m_insertMask = m_dirty;
        }
        if (!m_insertLease.get()) {
            // The insert stays prepared for the recordset's life: adding many rows binds and
            // steps it, nothing more.
            sqlitedetail::Entry &e = m_core->entry(m_insertSql, routine);
            m_insertLease = m_core->acquire(m_insertSql, e, routine);
        }
        sqlite3_stmt *stmt = m_insertLease.get();
        // Bind positions start at 1 and count only the dirty columns, matching the order of the
        // question marks.
        int at = 0;
        for (size_t i = 0; i < m_dirty.size(); ++i) {
            if (m_dirty[i])
                m_core->bindValue(stmt, ++at, m_buffer.values[qsizetype(i)], routine);
        }
        m_core->step(stmt, routine);
        // The reset lets the same prepared statement be bound and stepped again for the next added
        // row.
        sqlite3_reset(stmt);
        // The new row is read back from the table when it is next read.
        Row added;
        // The connection's last inserted row id, read straight after the step, so that no other
        // insert comes in between.
        added.rowid = sqlite3_last_insert_rowid(m_core->db);
        added.stale = true;
        // Once rows are read, the new row is appended and becomes current. Before that, it is kept
        // as the detached row and placed when fetch runs.
        if (m_fetched) {
            m_rows.push_back(std::move(added));
            m_pos = m_rows.size() - 1;
        } else {
            m_detached = std::move(added);
        }
    }

    // Only dirty columns are set, and the row id is appended last to fill the final placeholder.
    // For example, with Qty and Price dirty: update T set "Qty"=?,"Price"=? where _rowid_ = ? with
    // params [qty, price, rowid]. With no dirty column, no statement runs.
    void updateBuffer()
    {
        const QString routine = u"Recordset.Update"_s;
        QString sets;
        QVariantList params;
        for (size_t i = 0; i < m_dirty.size(); ++i) {
            if (!m_dirty[i])
                continue;
            if (!sets.isEmpty())
                sets += u',';
            sets += u'"' + QString(m_shape->names[qsizetype(i)]).replace(u'"', u"\"\""_s) + u"\"=?"_s;
            params.append(m_buffer.values[qsizetype(i)]);
        }
        if (params.isEmpty())
            return;
        params.append(m_buffer.rowid);
        const int changed =
            m_core->execute(u"update "_s + m_table + u" set "_s + sets + u" where _rowid_ = ?"_s, params, routine);
        if (changed == 0)
            raise(RowNotFound,
                  u"Row cannot be located for updating. Some values may have been changed since it was last read."_s);
        // The current row takes the buffer's values and is marked stale, so the next read takes
        // what the table actually holds.
        Row *row = currentRow();
        if (row) {
            row->values = m_buffer.values;
            row->stale = true;
        }
    }

    std::shared_ptr<Core> m_core;
    QString m_sql;
    std::shared_ptr<const Shape> m_shape;
    QVariantList m_params;
    CursorType m_cursor;
    QString m_table;

    mutable std::vector<Row> m_rows;
    mutable size_t m_pos = 0;
    mutable bool m_fetched = false;
    mutable std::optional<Row> m_detached; // a row added before the rows were read
    bool m_closed = false;

    Edit m_edit = Edit::None;
    Row m_buffer;
    std::vector<bool> m_dirty;
    // The column flags that m_insertSql was built from; compared with m_dirty to decide whether to
    // rebuild.
    std::vector<bool> m_insertMask;
    QString m_insertSql;
    Lease m_insertLease;
};

// Whether the name is a table of the database (not a view), without regard to case.
bool isTable(sqlitedetail::Core &core, QString name)
{
    // Only the first character is checked, and then the first and last are dropped: "[Items]"
    // becomes "Items".
    if (name.size() >= 2 && (name.front() == u'[' || name.front() == u'"' || name.front() == u'`'))
        name = name.mid(1, name.size() - 2);
    // Counts matches in both the main and temp schemas, ignoring case. Views have another type, so
    // they give 0.
    const QString sql = u"select count(*) from (select name from sqlite_schema where type = 'table' and name = ?1 "
                        "collate nocase union all select name from sqlite_temp_schema where type = 'table' "
                        "and name = ?1 collate nocase)"_s;
    const QString routine = u"Recordset.Open"_s;
    sqlitedetail::Entry &e = core.entry(sql, routine);
    sqlitedetail::Lease lease = core.acquire(sql, e, routine);
    // The length is in bytes, two per UTF-16 unit.
    sqlite3_bind_text16(lease.get(), 1, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
    return core.step(lease.get(), routine) == SQLITE_ROW && sqlite3_column_int(lease.get(), 0) > 0;
}

// Unless the lock is read-only, a query that editableSelect recognises becomes an updatable
// buffered recordset. This needs the name to be a real table and its row-id form to prepare.
// Anything else falls through to the read-only path: a stream for forward-only cursors, otherwise
// a buffered recordset with no table, which reads at once.
std::unique_ptr<Recordset> openOn(const std::shared_ptr<Core> &core, const QString &sql, CursorType cursor,
                                  LockType lock, const QVariantList &params)
{
    using namespace sqlitedetail;
    const QString routine = u"Recordset.Open"_s;
    if (lock != LockType::ReadOnly) {
        auto editable = sqldialect::editableSelect(sql);
        if (editable && !isTable(*core, editable->table))
            editable.reset(); // a view: read-only
        if (editable) {
            Entry *e = nullptr;
            try {
                // Offset 1 marks the row id as the leading column ahead of the visible ones.
                e = &core->entry(editable->rowidSql, routine, 1);
            } catch (const ModuleError &) {
                e = nullptr; // a view or a table without row ids: read-only
            }
            if (e) {
                if (e->multi)
                    core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
                return std::make_unique<BufferedRecordset>(core, editable->rowidSql, e->shape, params, cursor,
                                                           editable->table);
            }
        }
    }
    Entry &e = core->entry(sql, routine);
    if (e.multi)
        core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
    if (cursor == CursorType::ForwardOnly) {
        Lease lease = core->acquire(sql, e, routine);
        core->bind(lease.get(), params, routine);
        return std::make_unique<StreamRecordset>(core, std::move(lease), e.shape);
    }
    return std::make_unique<BufferedRecordset>(core, sql, e.shape, params, cursor, QString());
}

} // namespace dmgclr::sqlitedetail
