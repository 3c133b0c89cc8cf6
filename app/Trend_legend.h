#pragma once

class QCPAbstractPlottable;
class QCPLegend;

namespace ovex {

// Puts the curve's entry into the legend: its icon and name placed and drawn as the plot's own entry draws
// them, the name's layout kept from one redraw to the next. The plot's own entry lays the name out anew
// three times a redraw, which for ten curves was a fifth of the redraw. The entry goes with its curve.
void add_legend_entry(QCPLegend& legend, QCPAbstractPlottable& curve);

} // namespace ovex
