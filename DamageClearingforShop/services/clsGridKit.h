#pragma once

// GridKit.clsGridKit: per-user column widths of the module's grids (table GridLayout,
// keyed by user, company, grid name and column).

#include "platform/ComponentRegistry.h"
#include "services/Database.h"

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
};

} // namespace dmgclr
