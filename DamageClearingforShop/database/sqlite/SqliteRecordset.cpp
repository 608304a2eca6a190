// The recordsets: read straight from the engine as it steps (forward-only, read-only), or
// read into memory (the shared database/BufferedRecordset.h), where a result on
// "select * from TABLE ..." also adds and changes rows.

#include "database/sqlite/SqliteCore.h"

#include "database/BufferedRecordset.h"
#include "database/TextMemo.h"

#include <optional>

namespace dmgclr::sqlitedetail {

// A forward-only, read-only result read straight from the engine as it steps.
class StreamRecordset final : public Recordset {
public:
    // Steps once on construction, so a freshly opened recordset already stands on its first row,
    // or, when the result is empty, is at eof with its lease released.
    StreamRecordset(std::shared_ptr<Core> core, Lease lease, std::shared_ptr<const Shape> shape)
        : m_core(std::move(core)), m_lease(std::move(lease)), m_shape(std::move(shape))
    {
        advance();
    }

    bool eof() const override { return m_eof; }
    // The closed test comes first because close also sets m_eof, and a closed recordset must
    // report being closed rather than having no current record.
    void moveNext() override
    {
        if (m_closed)
            raiseClosed();
        if (m_eof)
            raiseNoCurrentRecord();
        // Remembered so that moveFirst can tell whether the first row has already been stepped
        // past.
        m_moved = true;
        advance();
    }
    // The result is forward-only: before any moveNext the cursor still stands on the first row, so
    // this does nothing; after one, the rows already stepped over cannot be read again, so it
    // raises FetchBackward.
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
    // Raises unless `index` names a column of a current row.
    void requireCell(int index) const
    {
        if (m_eof) {
            if (m_closed)
                raiseClosed();
            raiseNoCurrentRecord();
        }
        if (index < 0 || index >= int(m_shape->kinds.size()))
            raiseItemNotFound(QString::number(index));
    }
    QVariant field(int index) const override
    {
        requireCell(index);
        // The shape's offset counts the columns the statement reads ahead of the fields, so field
        // 0 reads engine column offset.
        return readColumn(m_lease.get(), index + m_shape->offset, m_shape->kinds[size_t(index)]);
    }
    QVariant field(QStringView name) const override
    {
        // A negative index from the shape's name index means no field has that name.
        const int index = m_shape->index.find(name);
        if (index < 0)
            raiseItemNotFound(name);
        return field(index);
    }
    QString fieldText(int index) const override
    {
        requireCell(index);
        sqlite3_stmt *stmt = m_lease.get();
        const int column = index + m_shape->offset;
        const Kind kind = m_shape->kinds[size_t(index)];
        const int type = sqlite3_column_type(stmt, column);
        // Integers, floats and nulls are formatted by readColumnText directly; only stored text
        // goes through the memo.
        if (type != SQLITE_TEXT)
            return readColumnText(stmt, column, kind, type);
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(stmt, column));
        const int bytes = sqlite3_column_bytes(stmt, column);
        // The memo hands back the string already made for this field from the same bytes, and
        // calls the lambda to build a new one only when it has none.
        return m_texts.text(index, QByteArrayView(text, bytes),
                            [&] { return readColumnText(stmt, column, kind, type, text, bytes); });
    }
    double fieldNumber(int index) const override
    {
        requireCell(index);
        sqlite3_stmt *stmt = m_lease.get();
        const int column = index + m_shape->offset;
        // Integers and floats are read straight from the engine without a QVariant; for example,
        // integer 7 gives 7.0.
        switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return double(sqlite3_column_int64(stmt, column));
        case SQLITE_FLOAT:
            return sqlite3_column_double(stmt, column);
        default:
            return Recordset::fieldNumber(index); // null, a text or a date: as its value reads
        }
    }
    bool fieldIsNull(int index) const override
    {
        requireCell(index);
        return sqlite3_column_type(m_lease.get(), index + m_shape->offset) == SQLITE_NULL;
    }
    // The row count stays unknown (-1), because rows exist only as the statement is stepped.
    int recordCount() override { return -1; }
    void addNew() override { raiseNotUpdatable(); }
    void setField(QStringView, const QVariant &) override { raiseNotUpdatable(); }
    void update() override { raiseNotUpdatable(); }
    // Releasing the lease gives the statement back; m_eof and m_closed then make every later read
    // or move raise the closed error.
    void close() override
    {
        m_lease.release();
        m_eof = true;
        m_closed = true;
    }

private:
    void advance()
    {
        // Any answer from step other than SQLITE_DONE counts as a row now current.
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
    mutable TextMemo m_texts; // a list's repeating texts made once, shared
    bool m_eof = true;
    // Set by the first moveNext and never cleared.
    bool m_moved = false;
    bool m_closed = false;
};

// A result read into memory (database/BufferedRecordset.h): rows of a table are found by their
// row id.
class SqliteBufferedRecordset final : public BufferedRecordset {
public:
    // The table names the editable form's table; when it is empty the recordset is a plain query,
    // and its rows are read into memory here.
    SqliteBufferedRecordset(std::shared_ptr<Core> core, QString sql, std::shared_ptr<const Shape> shape,
                            QVariantList params, CursorType cursor, QString table)
        : BufferedRecordset(SqliteConnection::errorSource(), cursor, std::move(table)), m_core(std::move(core)),
          m_sql(std::move(sql)), m_shape(std::move(shape)), m_params(std::move(params))
    {
        if (this->table().isEmpty())
            fetch(); // a plain query runs now, as the platform's does
    }

private:
    const QStringList &columnNames() const override { return m_shape->names; }
    int columnIndex(QStringView name) const override { return m_shape->index.find(name); }

    // Runs the statement from the connection's cache with the saved parameters and reads every
    // row. With offset 1, as for "select _rowid_, * from T", engine column 0 is stored as the
    // row's id and columns 1..n become its values.
    std::vector<Row> readRows() override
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
                row.id = qint64(sqlite3_column_int64(stmt, 0));
            row.values.reserve(n);
            for (int i = 0; i < n; ++i)
                row.values.append(readColumn(stmt, i + offset, m_shape->kinds[size_t(i)]));
            rows.push_back(std::move(row));
        }
        return rows;
    }

    bool readRow(const QVariant &id, QVariantList &values) const override
    {
        // Rereads one row by its row id. Plain "select *" has no leading id column, so the values
        // start at engine column 0. It answers false when the row no longer exists.
        const QString sql = u"select * from "_s + table() + u" where _rowid_ = ?"_s;
        const QString routine = u"Recordset.Resync"_s;
        Entry &e = m_core->entry(sql, routine);
        Lease lease = m_core->acquire(sql, e, routine);
        m_core->bind(lease.get(), {id}, routine);
        if (m_core->step(lease.get(), routine) != SQLITE_ROW)
            return false;
        const int n = int(m_shape->names.size());
        values = QVariantList(n);
        for (int i = 0; i < n; ++i)
            values[i] = readColumn(lease.get(), i, m_shape->kinds[size_t(i)]);
        return true;
    }

    // Quotes a column name as an identifier, doubling any inner quote: a"b becomes "a""b".
    QString quoted(qsizetype column) const
    {
        return u'"' + QString(m_shape->names[column]).replace(u'"', u"\"\""_s) + u'"';
    }

    // Adds one row, writing only the dirty columns. The insert text is rebuilt only when the dirty
    // mask differs from the previous call, and its prepared statement is kept for reuse.
    QVariant insertRow(const std::vector<bool> &dirty, const QVariantList &values) override
    {
        const QString routine = u"Recordset.Update"_s;
        if (dirty != m_insertMask || m_insertSql.isEmpty()) {
            // The kept statement belongs to the old text, so it is dropped before the new text is
            // built.
            m_insertLease.release();
            QString columns;
            QString marks;
            for (size_t i = 0; i < dirty.size(); ++i) {
                if (!dirty[i])
                    continue;
                if (!columns.isEmpty()) {
                    columns += u',';
                    marks += u',';
                }
                columns += quoted(qsizetype(i));
                marks += u'?';
            }
            // With no dirty column, the row takes every column's default.
            if (columns.isEmpty())
                m_insertSql = u"insert into "_s + table() + u" default values"_s;
            else
                m_insertSql = u"insert into "_s + table() + u" ("_s + columns + u") values ("_s + marks + u')';
            m_insertMask = dirty;
        }
        if (!m_insertLease.get()) {
            // The insert stays prepared for the recordset's life: adding many rows binds and
            // steps it, nothing more.
            Entry &e = m_core->entry(m_insertSql, routine);
            m_insertLease = m_core->acquire(m_insertSql, e, routine);
        }
        sqlite3_stmt *stmt = m_insertLease.get();
        // Placeholders are numbered over the dirty columns only: for the mask {false, true, true},
        // values[1] binds to ?1 and values[2] binds to ?2.
        int at = 0;
        for (size_t i = 0; i < dirty.size(); ++i) {
            if (dirty[i])
                m_core->bindValue(stmt, ++at, values[qsizetype(i)], routine);
        }
        m_core->step(stmt, routine);
        // Reset so the same prepared statement can be bound and stepped again by the next insert.
        sqlite3_reset(stmt);
        // The connection's last inserted row id becomes the new row's id.
        return qint64(sqlite3_last_insert_rowid(m_core->db));
    }

    // Unlike the insert, the update text is built and executed afresh on each call, setting only
    // the dirty columns.
    std::optional<QVariant> updateRow(const QVariant &id, const std::vector<bool> &dirty,
                                      const QVariantList &values) override
    {
        const QString routine = u"Recordset.Update"_s;
        QString sets;
        QVariantList params;
        for (size_t i = 0; i < dirty.size(); ++i) {
            if (!dirty[i])
                continue;
            if (!sets.isEmpty())
                sets += u',';
            sets += quoted(qsizetype(i)) + u"=?"_s;
            params.append(values[qsizetype(i)]);
        }
        // The id goes last in the list because it binds the final "?" of the where clause.
        params.append(id);
        const int changed =
            m_core->execute(u"update "_s + table() + u" set "_s + sets + u" where _rowid_ = ?"_s, params, routine);
        // When no row was changed, the row is gone, and the caller receives nullopt instead of an
        // id.
        if (changed == 0)
            return std::nullopt;
        return id;
    }

    // Drops the kept insert statement so it is not held past the recordset's use.
    void release() override { m_insertLease.release(); }

    std::shared_ptr<Core> m_core;
    QString m_sql;
    std::shared_ptr<const Shape> m_shape;
    QVariantList m_params;

    // The dirty mask and the insert text together describe the statement m_insertLease holds.
    std::vector<bool> m_insertMask;
    QString m_insertSql;
    Lease m_insertLease;
};

// Whether the name is a table of the database (not a view), without regard to case.
bool isTable(sqlitedetail::Core &core, QString name)
{
    // Strips one enclosing pair, judged by the first character alone: "[Orders]" becomes "Orders".
    if (name.size() >= 2 && (name.front() == u'[' || name.front() == u'"' || name.front() == u'`'))
        name = name.mid(1, name.size() - 2);
    // Counts the rows of type 'table' with that name in the main and temp schemas; a view has type
    // 'view', so it gives a count of 0.
    const QString sql = u"select count(*) from (select name from sqlite_schema where type = 'table' and name = ?1 "
                        "collate nocase union all select name from sqlite_temp_schema where type = 'table' "
                        "and name = ?1 collate nocase)"_s;
    const QString routine = u"Recordset.Open"_s;
    sqlitedetail::Entry &e = core.entry(sql, routine);
    sqlitedetail::Lease lease = core.acquire(sql, e, routine);
    // Both uses of ?1 take this single binding; the size is in bytes (two per UTF-16 unit), and
    // SQLITE_TRANSIENT makes the engine copy the local text.
    sqlite3_bind_text16(lease.get(), 1, name.utf16(), int(name.size() * 2), SQLITE_TRANSIENT);
    return core.step(lease.get(), routine) == SQLITE_ROW && sqlite3_column_int(lease.get(), 0) > 0;
}

// Picks the kind of recordset. A lock other than ReadOnly on "select * from" a real table gives a
// buffered recordset on the row-id form. Otherwise a forward-only cursor streams from the engine,
// and any other cursor reads the result into memory.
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
                // The entry is prepared with offset 1, so column 0 of the row-id form is taken as
                // the row id rather than a field.
                e = &core->entry(editable->rowidSql, routine, 1);
            } catch (const ModuleError &) {
                // Here the failure to prepare the row-id form is swallowed, and the statement
                // falls through to the read-only path.
                e = nullptr; // a view or a table without row ids: read-only
            }
            if (e) {
                // An entry that holds more than one statement cannot back a recordset and is
                // refused.
                if (e->multi)
                    core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
                return std::make_unique<SqliteBufferedRecordset>(core, editable->rowidSql, e->shape, params, cursor,
                                                           editable->table);
            }
        }
    }
    Entry &e = core->entry(sql, routine);
    if (e.multi)
        core->fail(SQLITE_ERROR, routine, u"A recordset can be opened on one statement only."_s);
    if (cursor == CursorType::ForwardOnly) {
        // The lease passes to the stream recordset, which keeps the statement until the last row
        // or close.
        Lease lease = core->acquire(sql, e, routine);
        core->bind(lease.get(), params, routine);
        return std::make_unique<StreamRecordset>(core, std::move(lease), e.shape);
    }
    return std::make_unique<SqliteBufferedRecordset>(core, sql, e.shape, params, cursor, QString());
}

} // namespace dmgclr::sqlitedetail
