#include "app/SDIMAIN.h"

#include "app/Byte_limit.h"
#include "link/Protocol.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QLineEdit>
#include <QPushButton>

namespace ovex {

namespace {

// The view borrows the array's bytes, so the QByteArray must outlive it.
std::string_view view_of(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// The box is the validator's parent and deletes it.
void limit(QLineEdit& box, const Wifi_field& field) {
    box.setValidator(new Byte_limit(field.max_text(), &box));
}

QByteArray field_text(const QString& text, const Wifi_field& field) {
    return local_text_within(text, field.max_text());
}

} // namespace

Local_time TSDIAppForm::local_clock() {
    // Date and time come from one reading, so a call at midnight cannot pair the old date with the
    // new time.
    const QDateTime now = QDateTime::currentDateTime();
    const QDate date = now.date();
    const QTime time = now.time();
    return {time.hour(), time.minute(), time.second(), date.day(), date.month(), date.year()};
}

void TSDIAppForm::set_up_service_commands() {
    wifi_key->setEchoMode(QLineEdit::Password);
    // The user may type a security type of their own; it is sent, never added to the list.
    wifi_security->setEditable(true);
    wifi_security->setInsertPolicy(QComboBox::NoInsert);
    wifi_security->setCurrentIndex(0);
    // An uneditable combo box has no line edit, so this must come after setEditable(true).
    limit(*wifi_security->lineEdit(), wifi_security_field);
    limit(*wifi_SSID, wifi_ssid_field);
    limit(*wifi_key, wifi_key_field);
    limit(*wifi_IP, wifi_ip_field);

    connect(wifi_write_btn, &QPushButton::clicked, this, &TSDIAppForm::wifi_write_btnClick);
    connect(Button1, &QPushButton::clicked, this, &TSDIAppForm::Button1Click);
    connect(sensor_detection, &QPushButton::clicked, this, &TSDIAppForm::sensor_detectionClick);
    connect(sensor_detection_int1, &QPushButton::clicked, this, &TSDIAppForm::sensor_detection_int1Click);
    connect(sensor_detection_int2, &QPushButton::clicked, this, &TSDIAppForm::sensor_detection_int2Click);
    connect(sensor_detection_ext, &QPushButton::clicked, this, &TSDIAppForm::sensor_detection_extClick);
    // clicked reports only the user's clicks; a setChecked from code does not reach the handler.
    connect(protokol2, &QCheckBox::clicked, this, &TSDIAppForm::protokol2Click);
}

void TSDIAppForm::wifi_write_btnClick() {
    const QByteArray security = field_text(wifi_security->currentText(), wifi_security_field);
    const QByteArray ssid = field_text(wifi_SSID->text(), wifi_ssid_field);
    const QByteArray key = field_text(wifi_key->text(), wifi_key_field);
    const QByteArray ip = field_text(wifi_IP->text(), wifi_ip_field);
    const Wifi_payload payload = wifi_payload({view_of(security), view_of(ssid), view_of(key), view_of(ip)});
    service_.send(command::wifi, payload.data(), static_cast<std::uint32_t>(payload.size()));
    // The network and its security type as sent; the key stays out of every record.
    visit_->wifi_sent(QString::fromLocal8Bit(ssid), QString::fromLocal8Bit(security));
}

void TSDIAppForm::Button1Click() {
    const Local_time now = clock_();
    const Clock_payload payload = clock_payload(now);
    service_.send(command::set_clock, payload.data(), static_cast<std::uint32_t>(payload.size()));
    visit_->clock_sent(now);
}

void TSDIAppForm::send_sensor_detection(Sensor_target target) {
    const std::uint8_t byte = sensor_payload(target);
    service_.send(command::sensor_detection, &byte, 1);
    visit_->sensor_detection_sent(target);
}

void TSDIAppForm::sensor_detectionClick() {
    send_sensor_detection(Sensor_target::all);
}

void TSDIAppForm::sensor_detection_int1Click() {
    send_sensor_detection(Sensor_target::rf_int1);
}

void TSDIAppForm::sensor_detection_int2Click() {
    send_sensor_detection(Sensor_target::rf_int2);
}

void TSDIAppForm::sensor_detection_extClick() {
    send_sensor_detection(Sensor_target::rf_ext);
}

void TSDIAppForm::protokol2Click() {
    service_.set_protocol2(protokol2->isChecked());
    visit_->protocol2_set(protokol2->isChecked());
}

} // namespace ovex
