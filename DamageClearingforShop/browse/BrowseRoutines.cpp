/*
 * Lets other windows reach the browse window's grid without passing it: each routine finds the
 * loaded browse window and hands its grid, Delete button or browse query to the grid-taking
 * overload.
 */
#include "browse/BrowseRoutines.h"
#include "base/ModuleConstants.h"

#include "browse/FrmMaster.h"
#include "module/basShopClearing.h"
#include "platform/FlexGrid.h"
#include "base/ModuleError.h"
#include "services/ReportError.h"

#include <QPushButton>

namespace dmgclr {

using namespace Qt::StringLiterals;

namespace {

} // namespace

void MarkCancelledRows()
{
    FrmMaster *browse = FrmMaster::slot().loaded();
    // Raised rather than reported, so the failure reaches the caller's own error trap.
    if (!browse)
        throw objectNotSet();
    FlexGrid &grid = browse->flexMaster();
    // Painting every cancelled row tells the views once, not cell by cell.
    FlexGrid::RedrawOff redrawOff(grid);
    MarkCancelledRows(grid, browse->CmdDelete());
}

void UpdateEditedRow(const QString &condition, qint32 &clearingId)
{
    FrmMaster *browse = FrmMaster::slot().loaded();
    if (!browse) {
        // Reported here rather than raised: the caller goes on, with the grid unchanged and
        // clearingId untouched.
        fnReportError(ModuleNameShopClearing, u"UpdateEditedRow"_s, objectNotSet());
        return;
    }
    UpdateEditedRow(browse->flexMaster(), browse->strsql, condition, clearingId);
}

} // namespace dmgclr
