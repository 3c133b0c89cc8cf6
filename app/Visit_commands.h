#pragma once

#include "app/Configuration_reader.h"
#include "log/Message_box.h"
#include "log/Visit_record.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QFileDialog;

namespace ovex {

class Compare_win;
class Report_dialog;
class Rudi1zed;
class TSDIAppForm;
class Visit_keeper;

// The Signals menu's commands around the visit: comparing configurations (the controller's with the image or
// a file, or two files) and writing the service report.
class Visit_commands final : public QObject {
    Q_OBJECT

public:
    // All must outlive the commands.
    Visit_commands(TSDIAppForm& form, Rudi1zed& service, Visit_keeper& keeper, Message_box& box);
    ~Visit_commands() override;

    // What reads the controller's configuration for a compare; without one those two commands say so.
    void set_reader(Configuration_reader* reader) { reader_ = reader; }

    QAction* CompareController1 = nullptr;
    QAction* CompareControllerFile1 = nullptr;
    QAction* CompareFiles1 = nullptr;
    QAction* ServiceReport1 = nullptr;
    QFileDialog* CompareDialog = nullptr;
    QFileDialog* ReportFileDialog = nullptr;
    Report_dialog* ReportDialog = nullptr;
    // Made at the first comparison.
    Compare_win* compare_window() const { return compare_window_.get(); }

    // Runs the report's dialog and tells whether it was confirmed; tests answer it themselves.
    using Report_runner = std::function<bool(Report_dialog&)>;
    void set_report_runner(Report_runner runner) { run_report_ = std::move(runner); }

    void compare_with_controller();
    void compare_controller_with_file();
    void compare_files();
    void service_report();

    // "ovex-report-2026-12-16-090503-COM7.pdf" in the documents folder.
    QString proposed_report_file() const;

private:
    bool can_read_controller();
    std::optional<QString> choose_file(const QString& title);
    // The file's configuration window; nothing when it could not be loaded (and the user was told why).
    std::optional<Config_window> load_reference(const QString& file);
    void read_and_compare(Config_window reference, Compare_side side);
    void show_comparison(const Compare_side& left, const Compare_side& right, const Config_window& a,
                         const Config_window& b);
    void browse_report_file();

    TSDIAppForm& form_;
    Rudi1zed& service_;
    Visit_keeper& keeper_;
    Message_box& box_;
    Configuration_reader* reader_ = nullptr;
    std::unique_ptr<Compare_win> compare_window_;
    Report_runner run_report_;
};

} // namespace ovex
