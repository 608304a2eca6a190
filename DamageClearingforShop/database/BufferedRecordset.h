#pragma once

// The recordset both engines read into memory: it moves back to its first row, counts its
// rows and, when opened on "select * from TABLE ..." with a lock, adds and changes rows of
// that table (addNew / setField / update). The state machine lives here once; an engine adds
// only how it reads the rows, reads one row again, inserts and updates one, each by the
// row's identity in the table (SQLite's row id, the server's primary key).
//
// A row this recordset wrote is read back from the table when it is next read, so defaults
// and changes made by the database show. A row changed by someone else since it was read is
// written by its identity: the columns set here replace theirs, the others keep what they
// wrote. A row deleted by someone else fails to update with RowNotFound ("Row cannot be
// located for updating ..."), and one read back after it was deleted keeps the values last
// read or written here. Both engines behave so.

#include "database/Database.h"

#include <optional>
#include <vector>

namespace dmgclr {

class BufferedRecordset : public Recordset {
public:
    static constexpr qint32 NotUpdatable = 3251;         // recordset does not support updating
    static constexpr qint32 ObjectClosed = 3704;         // operation not allowed when closed
    static constexpr qint32 FetchBackward = -2147217884; // rowset does not support fetching backward
    static constexpr qint32 RowNotFound = -2147217864;   // row cannot be located for updating

    bool eof() const override;
    void moveNext() override;
    void moveFirst() override;
    int fieldCount() const override;
    QString fieldName(int index) const override;
    QVariant field(int index) const override;
    QVariant field(QStringView name) const override;
    QString fieldText(int index) const override;
    int recordCount() override;
    void addNew() override;
    void setField(QStringView name, const QVariant &value) override;
    void update() override;
    void close() override;

protected:
    struct Row {
        int source = -1;     // the row of the engine's result it stands for, or -1
        QVariant id;         // the row's identity when not from the result
        QVariantList values; // when not from the result
        bool stale = false;  // written here: read back from the table when next read
    };

    // `table` is empty for a result that cannot be edited; errors name `errorSource`.
    BufferedRecordset(QString errorSource, CursorType cursor, QString table);

    // Reads every row of the result (when first needed, for an editable one).
    void fetch();

    const QString &table() const { return m_table; }
    [[noreturn]] void raise(qint32 number, const QString &description) const;

    // --- what each engine adds ---
    virtual const QStringList &columnNames() const = 0;
    virtual int columnIndex(QStringView name) const = 0; // -1 when unknown
    // The rows of the result: each with its values, or standing for a row of a result the
    // engine keeps (source >= 0, read through sourceValue and sourceId).
    virtual std::vector<Row> readRows() = 0;
    virtual QVariant sourceValue(int source, int index) const;
    // The text of a value of the engine's result, as convert::toText would make it.
    virtual QString sourceText(int source, int index) const;
    virtual QVariant sourceId(int source) const;
    // The row of the table with this identity, into `values`; false when it is gone.
    virtual bool readRow(const QVariant &id, QVariantList &values) const = 0;
    // Writes the columns marked in `dirty`; answers the new row's identity.
    virtual QVariant insertRow(const std::vector<bool> &dirty, const QVariantList &values) = 0;
    // Writes the columns marked in `dirty` to the row with identity `id`; answers its identity
    // afterwards, nullopt when no such row is left.
    virtual std::optional<QVariant> updateRow(const QVariant &id, const std::vector<bool> &dirty,
                                              const QVariantList &values) = 0;
    // Lets go of what the engine holds (statements, results).
    virtual void release() {}

private:
    enum class Edit { None, Add, Change };

    void checkOpen() const;
    void checkEditable() const;
    Row *currentRow() const;
    void ensureFetched() const;
    QVariant idOf(const Row &row) const;
    QVariant value(Row &row, int index) const;
    void refresh(Row &row) const;
    void finishEdit();
    void insertBuffer();
    void updateBuffer();

    QString m_errorSource;
    CursorType m_cursor;
    QString m_table;

    mutable std::vector<Row> m_rows;
    mutable size_t m_pos = 0;
    mutable bool m_fetched = false;
    mutable std::optional<Row> m_detached; // a row added before the rows were read
    bool m_moved = false;
    bool m_closed = false;

    Edit m_edit = Edit::None;
    Row m_buffer;
    std::vector<bool> m_dirty;
};

} // namespace dmgclr
