#pragma once

// GridKit.clsGridKit: per-user column widths of the module's grids and sizes of its windows
// (table GridLayout, keyed by user, company, grid or window name and column).

#include "base/ComponentRegistry.h"
#include "database/Database.h"

#include <QSize>
#include <QString>

#include <memory>

namespace dmgclr {

class FlexGrid;

class clsGridKit : public Component {
public:
    // Applies the user's stored widths to the grid (gridname = grid.objectName()). Columns
    // without a stored width keep theirs; hidden columns (width 0) are never touched and
    // stored widths of 0 or less are ignored. Hands back the same connection.
    void fnGridSettings(qint16 userId, qint16 companyId, FlexGrid &grid,
                        std::shared_ptr<Connection> &con);

    // Stores the widths of the grid's visible columns for the user (insert or update).
    void saveGridSettings(qint16 userId, qint16 companyId, const FlexGrid &grid, Connection &con);

    // The size (in twips) the user last left a window at, stored beside the grid layouts
    // under the window's name (column 0 its width, 1 its height); an invalid size when none
    // is stored.
    QSize windowSize(qint16 userId, qint16 companyId, const QString &windowName, Connection &con);
    // Stores the size (in twips) of the user's window (insert or update).
    void saveWindowSize(qint16 userId, qint16 companyId, const QString &windowName, const QSize &twips,
                        Connection &con);
};

} // namespace dmgclr
