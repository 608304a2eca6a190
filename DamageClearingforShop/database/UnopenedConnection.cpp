#include "database/Database.h"

using namespace Qt::StringLiterals;

namespace dmgclr {

namespace {

// The connection object the module makes when the host gave it none: like an unopened
// connection of the platform, it refuses every statement and transaction.
class UnopenedConnection final : public Connection {
public:
    bool isOpen() const override { return false; }
    int execute(const QString &, const QVariantList &) override { refuse(); }
    std::unique_ptr<Recordset> open(const QString &, CursorType, LockType, const QVariantList &) override
    {
        refuse();
    }
    int beginTrans() override { refuse(); }
    void commitTrans() override { refuse(); }
    void rollbackTrans() override { refuse(); }
    int transactionLevel() const override { return 0; }
    // The timeout is a property that may be set before the connection is opened.
    void setCommandTimeout(int seconds) override { m_timeout = seconds < 0 ? 0 : seconds; }
    int commandTimeout() const override { return m_timeout; }
    QVariant callProcedure(const QString &, const QVariantList &) override { refuse(); }

private:
    [[noreturn]] static void refuse()
    {
        throw ModuleError(ErrorNumber::ConnectionClosed, u"ADODB.Connection"_s,
                          u"Operation is not allowed when the object is closed."_s);
    }
    int m_timeout = 30;
};

} // namespace

std::shared_ptr<Connection> makeUnopenedConnection()
{
    return std::make_shared<UnopenedConnection>();
}

} // namespace dmgclr
