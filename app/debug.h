#pragma once

#include "app/Rudi1zed.h"
#include "app/Window_memory.h"

#include <QWidget>

#include <array>
#include <cstdint>

class QPushButton;

namespace ovex {

class Visit_keeper;

// The debug window: a column of ten buttons, each sending one fixed frame to the controller in the link's
// current framing. Nothing waits for an answer; answers show only in the terminal window. Closing it hides
// it; the main window's Window menu shows it again. Where the user puts it is kept in the settings, section
// "debug_win".
class TOknoDebug final : public QWidget {
    Q_OBJECT

public:
    static constexpr int client_width = 684;
    static constexpr int client_height = 593;

    // service must outlive the window.
    explicit TOknoDebug(Rudi1zed& service, QWidget* parent = nullptr);
    // Keeps the window's place.
    ~TOknoDebug() override;
    // Where each command sent is recorded; null: nowhere. Must outlive the window or be replaced first.
    void set_visit(Visit_keeper* visit) { visit_ = visit; }

    // The settings file gave the window its place (or maximised it).
    bool placed_by_settings() const { return placed_by_settings_; }
    // Written when the window is closed and at the end.
    Window_memory& place_memory() { return place_memory_; }

    QPushButton* BT_ZdDeakDotaz;
    QPushButton* BT_ZdDeaktivovat;
    QPushButton* BT_zdAktivovat;
    QPushButton* BT_ZdNahodit;
    QPushButton* BT_KonfRD;
    QPushButton* BT_KonfWrUser;
    QPushButton* BT_KonfWrInst;
    QPushButton* BT_korekceRD;
    QPushButton* BT_KorekceWR;
    QPushButton* SetSch120;

    // Data of the write commands: zero from construction on, and nothing writes them.
    std::array<std::uint16_t, 128> konf_data{};
    std::array<std::uint16_t, 32> korekce_data{};

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void build_buttons();
    void connect_handlers();

    void BT_ZdDeakDotazClick();
    void BT_ZdDeaktivovatClick();
    void BT_zdAktivovatClick();
    void BT_ZdNahoditClick();
    void BT_KonfRDClick();
    void BT_KonfWrUserClick();
    void BT_KonfWrInstClick();
    void BT_korekceRDClick();
    void BT_KorekceWRClick();
    void SetSch120Click();

    void send(std::uint8_t command, const std::uint8_t* data, std::uint32_t length);
    template <std::size_t Words>
    void send_words(std::uint8_t command, const std::array<std::uint16_t, Words>& words);

    Rudi1zed& service_;
    Visit_keeper* visit_ = nullptr;
    Window_memory place_memory_{*this, service_.ini, "debug_win"};
    bool placed_by_settings_ = false;
};

} // namespace ovex
