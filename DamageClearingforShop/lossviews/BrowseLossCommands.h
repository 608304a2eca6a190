#pragma once

// The browse window's commands for the damage reasons and the loss analysis: "Loss &Analysis"
// (cmdAnalysis, for users with the Print right) opens the loss analysis of the shop, and
// "Reas&ons" (cmdReasons, for users with the Edit right) the company's reasons. Both come
// after the given button (the last of the window's own) in its row and in the tab chain.

class QDialog;
class QPushButton;

namespace dmgclr {

void addLossCommands(QDialog *browse, QPushButton *after);

} // namespace dmgclr
