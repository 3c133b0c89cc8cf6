// The main window's additions around the visit: the record it keeps, the compare commands and the service
// report in the Signals menu.
#include "app/SDIMAIN.h"

#include "app/Visit_commands.h"

#include <QCheckBox>
#include <QMenu>

namespace ovex {

void TSDIAppForm::build_visit_commands() {
    visit_ = std::make_unique<Visit_keeper>(service_, *this);
    signal_display.set_force_listener([this](const Force_news& news) { visit_->force_confirmed(news); });
    visit_commands_ = std::make_unique<Visit_commands>(*this, service_, *visit_, box_);
    SignalsMenu->addSeparator();
    SignalsMenu->addAction(visit_commands_->CompareController1);
    SignalsMenu->addAction(visit_commands_->CompareControllerFile1);
    SignalsMenu->addAction(visit_commands_->CompareFiles1);
    SignalsMenu->addSeparator();
    SignalsMenu->addAction(visit_commands_->ServiceReport1);
    // After the language box's own handler, which sets german_.
    connect(nemecke_texty, &QCheckBox::clicked, this, [this](bool german) { visit_->set_language(german); });
}

} // namespace ovex
