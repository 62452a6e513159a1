#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QIODevice;

namespace MSCommLib {

struct SerialPortFunctions;

// The serial-port control: a port chosen by its number, opened and closed through PortOpen, written
// with Output and read InputLen bytes at a time with Input when OnComm reports received bytes. The
// operations that can fail answer an error number, 0 on success; ErrorText describes the last one.
// The port runs at 9600 baud, 8 data bits, no parity, one stop bit, without flow control. Qt SerialPort
// comes with the modem module, loaded when a port is first opened.
class MSComm final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MSComm)

public:
    enum Error : int {
        NoError = 0,
        InvalidPortNumber = 8002,
        PortAlreadyOpen = 8005, // also a port that another program holds
        DeviceError = 8010,     // the device refused to open or to take the bytes
        DeviceNotOpen = 8012,   // the device is not there, or the port is closed
    };
    // CommEvent values.
    static constexpr int comEvReceive = 2;

    explicit MSComm(QObject* parent = nullptr);
    ~MSComm() override;

    // The device file of COM n (SerialPorts.h: $VELLUMOR_COM<n>, else /dev/ttyS<n-1>, ttyACM, ttyUSB).
    static QString devicePath(int port);

    int CommPort() const { return m_commPort; }
    // Another port while this one is open: PortAlreadyOpen.
    int setCommPort(int port);

    bool PortOpen() const;
    // Opening an open port: PortAlreadyOpen; closing a closed one is no error.
    int setPortOpen(bool open);

    // OnComm comes when at least RThreshold bytes wait; 0 raises none.
    int RThreshold() const { return m_rThreshold; }
    void setRThreshold(int bytes) { m_rThreshold = bytes; }
    // Input returns at most InputLen bytes; 0 returns all that wait.
    int InputLen() const { return m_inputLen; }
    void setInputLen(int bytes) { m_inputLen = bytes; }

    int Output(const QByteArray& bytes);
    QByteArray Input();
    int InBufferCount() const;
    int CommEvent() const { return m_commEvent; }

    QString ErrorText() const { return m_errorText; }

signals:
    void OnComm();

private:
    int fail(Error error, const QString& text);
    void received();

    const SerialPortFunctions* m_serial = nullptr;
    QIODevice* m_port = nullptr; // made by the first opening
    int m_commPort = 1;
    int m_rThreshold = 0;
    int m_inputLen = 0;
    int m_commEvent = 0;
    QString m_errorText;
};

} // namespace MSCommLib
