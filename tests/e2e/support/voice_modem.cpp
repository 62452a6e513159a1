// A V.253 voice modem on a pseudo-terminal, for the tests of the voice-modem line: a fake of the
// hardware, played by the test on standard input (VoiceModem.h drives it). The product opens the
// terminal (or the link to it) as its serial port.
//
//   voice_modem --link <path> --out <path>
//
// It makes a pseudo-terminal, links <path> to its slave and prints "PTY <slave>". Everything the
// modem plays to the line (voice transmit) is appended to the --out file as 16-bit samples, low byte
// first. Commands on standard input, one a line:
//   SET <key> <value>         model, gmm (on|off), classes, formats (linear16,ulaw,alaw,pcm8,adpcm),
//                             duplex (on|off|refused: AT+VTR=? offers it, AT+VTR answers ERROR),
//                             vcon (on|off), stop (dle!|dc4), cid (formatted|unformatted|hash),
//                             ifc (hardware|software|none|zero), dial (VCON|OK|BUSY|NO ANSWER|wait),
//                             dialms <ms>, atzms <ms> (ATZ answered that late; what comes meanwhile is
//                             not taken), late <command line> (that command's answer, once, comes
//                             only when the next line arrives, ahead of that line's: a modem that
//                             answered after the line gave up), ignore <command line> (that command
//                             is never carried out nor answered; the others are); in values \xHH
//                             stands for byte HH
//   MUTE on|off               answer nothing and send nothing, audio included / answer again
//   MUTE at <command>         answer nothing from that command line on (it included)
//   GARBAGE on|off            answer every command with junk and an endless line
//   CALL <rings> <gap ms> <number>|<name>   a call: rings with caller ID after the first (\xHH: byte HH)
//   CALLAT <command line> <rings> <gap ms> <number>|<name>
//                             that call, once, as that command line is answered: its first ring
//                             comes with the answer
//   RING                      one ring
//   SAY <wav path>            what the caller says from now on (8 kHz mono), as the modem listens
//   SPEAK <wav path>          the same by the clock: what the modem does not listen to is lost
//   DATAMODE                  the modem resets by itself (switched off and on): data mode, caller ID
//                             off, echo on
//   DIGITS <digits> [gap ms]  touch tones, as DLE events
//   EVENT <c>                 DLE <c> (b busy, d dial tone, l loop break, s/q silence, h/H handset, ...)
//   HANGUP                    the caller hangs up: busy tone (DLE b) every half second while off hook
//   ANSWER                    the called party answers a call dialled with "dial wait"
//   MARK                      the next sound played to the line is timed: "SOUND <ns>"
//   HOLD <ms>                 what the caller says is kept back until <ms> of it is held, then sent at
//                             once: "BURST <bytes>"
//   FLOOD <codes> <count>     <count> DLE events at once, the codes in turn ("hH": handset off, on, ...);
//                             "DRAINED" once all of them went into the port
//   LINE <text>               a line as the modem frames one: CR LF, the text (\xHH: byte HH), CR LF
//   NOISE <bytes> <seed>      that many pseudo-random bytes at once, the same for the same seed
//   UNPLUG / PLUG             the device goes away (its port ends) and comes back
//   SYNC                      prints "SYNC"
// Printed: "AT <command>", "STATE ONHOOK|OFFHOOK", "STREAM VTX|VRX|VTR|END", "DIALED <number>",
// "SAYING <ns>" and "SAID <ns>" (the caller's first and last sample enter the line), "SOUND <ns>",
// "BURST <bytes>", "DRAINED", "UNPLUGGED", "PLUGGED".
// Times are CLOCK_MONOTONIC nanoseconds. The end of standard input ends the program.
#include <fcntl.h>
#include <poll.h>
#include <sndfile.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "PseudoTerminal.h"

namespace {

constexpr char DLE = 0x10;
constexpr char ETX = 0x03;
constexpr char DC4 = 0x14;
constexpr char CAN = 0x18;
constexpr int Rate = 8000;
// The modem's transmit buffer: it stops taking bytes (flow control) beyond a second.
constexpr size_t TransmitBuffer = Rate;

int64_t nowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void say(const std::string& text) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
}

// "\xHH" as byte HH, "\\" as a backslash: bytes a test cannot put on a line of text.
std::string unescape(const std::string& text) {
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
            bytes += '\\';
            ++i;
        } else if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x' &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 2])) &&
                   std::isxdigit(static_cast<unsigned char>(text[i + 3]))) {
            bytes += char(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16));
            i += 3;
        } else {
            bytes += text[i];
        }
    }
    return bytes;
}

// G.711 by its segment tables, written apart from the product's arithmetic on purpose.
const int SegmentEnds[8] = {0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF, 0x3FFF, 0x7FFF};

int segmentOf(int value, const int* ends) {
    for (int i = 0; i < 8; ++i)
        if (value <= ends[i])
            return i;
    return 8;
}

uint8_t ulawEncode(int16_t pcm) {
    int value = pcm;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    value = std::min(value, 32635) + 0x84;
    const int seg = segmentOf(value, SegmentEnds);
    if (seg >= 8)
        return uint8_t(0x7F ^ mask);
    return uint8_t(((seg << 4) | ((value >> (seg + 3)) & 0xF)) ^ mask);
}

int16_t ulawDecode(uint8_t code) {
    code = uint8_t(~code);
    int t = ((code & 0x0F) << 3) + 0x84;
    t <<= (code & 0x70) >> 4;
    return int16_t((code & 0x80) ? (0x84 - t) : (t - 0x84));
}

const int ALawEnds[8] = {0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF};

uint8_t alawEncode(int16_t pcm) {
    int value = pcm >> 3;
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        value = -value - 1;
    }
    const int seg = segmentOf(value, ALawEnds);
    if (seg >= 8)
        return uint8_t(0x7F ^ mask);
    int code = seg << 4;
    code |= seg < 2 ? (value >> 1) & 0x0F : (value >> seg) & 0x0F;
    return uint8_t(code ^ mask);
}

int16_t alawDecode(uint8_t code) {
    code ^= 0x55;
    int t = (code & 0x0F) << 4;
    const int seg = (code & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else if (seg == 1)
        t += 0x108;
    else
        t = (t + 0x108) << (seg - 1);
    return int16_t((code & 0x80) ? t : -t);
}

struct Format {
    std::string key;
    int code;
    std::string name;
    int bits;
};
const Format Formats[] = {
    {"linear16", 133, "LINEAR", 16}, {"ulaw", 131, "ULAW", 8},       {"alaw", 132, "ALAW", 8},
    {"pcm8", 1, "UNSIGNED PCM", 8},  {"adpcm", 129, "IMA ADPCM", 4},
};

const Format* formatByCode(int code) {
    for (const Format& format : Formats)
        if (format.code == code)
            return &format;
    return nullptr;
}

struct Scheduled {
    int64_t due;
    std::string what; // "RING", "CID", "DIGIT x", "BUSY"
};

class Modem {
public:
    std::string link;
    FILE* out = nullptr;

    bool plug() {
        if (!terminal.open())
            return false;
        ::fcntl(terminal.master, F_SETFL, ::fcntl(terminal.master, F_GETFL) | O_NONBLOCK);
        if (!link.empty()) {
            ::unlink(link.c_str());
            if (::symlink(terminal.slavePath.c_str(), link.c_str()) != 0)
                return false;
        }
        reset();
        say("PTY " + terminal.slavePath);
        return true;
    }

    void unplug() {
        if (!link.empty())
            ::unlink(link.c_str());
        terminal.close();
        pendingOut.clear();
        held.clear();
        schedule.clear();
        mode = Mode::Command;
        offHook = false;
        say("UNPLUGGED");
    }

    int masterFd() const { return terminal.master; }
    bool wantsInput() const { return terminal.master >= 0 && playBuffer.size() < TransmitBuffer; }
    bool hasOutput() const { return !pendingOut.empty(); }

    void fromTest(const std::string& line) {
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space);
        const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
        if (word == "SET") {
            const size_t split = rest.find(' ');
            settings[rest.substr(0, split)] =
                split == std::string::npos ? std::string() : unescape(rest.substr(split + 1));
        } else if (word == "MUTE") {
            mute = rest == "on";
            muteAt = rest.rfind("at ", 0) == 0 ? rest.substr(3) : std::string();
        } else if (word == "GARBAGE") {
            garbage = rest == "on";
        } else if (word == "CALL") {
            call(rest);
        } else if (word == "CALLAT") {
            const size_t split = rest.find(' ');
            if (split != std::string::npos)
                callsAt[rest.substr(0, split)] = rest.substr(split + 1);
        } else if (word == "RING") {
            ring();
        } else if (word == "SAY") {
            load(rest);
        } else if (word == "SPEAK") {
            load(rest);
            byClock = true;
            voiceStart = nowNs();
            voiceAnnounced = true;
            say("SAYING " + std::to_string(voiceStart));
            schedule.push_back({voiceStart + int64_t(voice.size()) * 1000000000 / Rate, "SAID"});
        } else if (word == "DATAMODE") {
            setHook(false);
            reset();
        } else if (word == "DIGITS") {
            const size_t split = rest.find(' ');
            const std::string digits = rest.substr(0, split);
            const int gap = split == std::string::npos ? 150 : std::atoi(rest.c_str() + split + 1);
            int64_t due = nowNs();
            for (const char digit : digits) {
                schedule.push_back({due, std::string("EVENT ") + digit});
                due += int64_t(gap) * 1000000;
            }
        } else if (word == "EVENT" && !rest.empty()) {
            event(rest[0]);
        } else if (word == "HANGUP") {
            if (!offHook) {
                // Before the answer the rings just stop.
                schedule.erase(
                    std::remove_if(schedule.begin(), schedule.end(),
                                   [](const Scheduled& s) { return s.what == "RING" || s.what == "CID"; }),
                    schedule.end());
                return;
            }
            farEndGone = true;
            schedule.push_back({nowNs(), "BUSY"});
        } else if (word == "ANSWER") {
            if (dialing) {
                dialing = false;
                result(setting("vcon") == "on" ? "VCON" : "OK");
            }
        } else if (word == "MARK") {
            marked = true;
        } else if (word == "HOLD") {
            holdSamples = std::atoi(rest.c_str()) * (Rate / 1000);
            heldAudio.clear();
            heldSamples = 0;
        } else if (word == "FLOOD") {
            const size_t split = rest.find(' ');
            const std::string codes = rest.substr(0, split);
            const long count = split == std::string::npos ? 0 : std::atol(rest.c_str() + split + 1);
            std::string bytes;
            for (long i = 0; i < count && !codes.empty(); ++i) {
                bytes += DLE;
                bytes += codes[size_t(i) % codes.size()];
            }
            send(bytes);
            flooding = true;
        } else if (word == "LINE") {
            result(unescape(rest));
        } else if (word == "NOISE") {
            char* end = nullptr;
            const long count = std::strtol(rest.c_str(), &end, 10);
            uint32_t state = uint32_t(std::strtoul(end, nullptr, 10)) | 1u;
            std::string bytes;
            for (long i = 0; i < count; ++i) {
                state ^= state << 13;
                state ^= state >> 17;
                state ^= state << 5;
                bytes += char(state & 0xFF);
            }
            send(bytes);
        } else if (word == "UNPLUG") {
            unplug();
        } else if (word == "PLUG") {
            if (terminal.master < 0 && plug())
                say("PLUGGED");
        } else if (word == "SYNC") {
            say("SYNC");
        }
    }

    void fromPort(const char* data, ssize_t n) {
        for (ssize_t i = 0; i < n; ++i) {
            if (mode == Mode::Command)
                commandByte(data[i]);
            else
                dataByte(data[i]);
        }
    }

    void flush() {
        while (!pendingOut.empty() && terminal.master >= 0) {
            const ssize_t n = ::write(terminal.master, pendingOut.data(), pendingOut.size());
            if (n <= 0)
                return;
            pendingOut.erase(0, size_t(n));
        }
        if (flooding && pendingOut.empty()) {
            flooding = false;
            say("DRAINED");
        }
    }

    // The line's clock: plays what was sent, records what the caller says, fires what is due.
    void tick() {
        const int64_t now = nowNs();
        while (!schedule.empty()) {
            auto due = std::min_element(schedule.begin(), schedule.end(),
                                        [](const Scheduled& a, const Scheduled& b) { return a.due < b.due; });
            if (due->due > now)
                break;
            const Scheduled item = *due;
            schedule.erase(due);
            fire(item);
        }
        if (mode == Mode::Vtx || mode == Mode::Vtr)
            play(now);
        if (mode == Mode::Vrx || mode == Mode::Vtr)
            record(now);
    }

private:
    enum class Mode { Command, Vrx, Vtx, Vtr };

    std::string setting(const std::string& key) const {
        static const std::map<std::string, std::string> defaults = {
            {"model", "Voice Modem 56K"},
            {"gmm", "on"},
            {"classes", "0,1,2,8"},
            {"formats", "linear16,ulaw"},
            {"duplex", "on"},
            {"vcon", "off"},
            {"stop", "dle!"},
            {"cid", "formatted"},
            {"ifc", "hardware"},
            {"dial", "VCON"},
            {"dialms", "300"},
        };
        const auto found = settings.find(key);
        if (found != settings.end())
            return found->second;
        const auto fallback = defaults.find(key);
        return fallback == defaults.end() ? std::string() : fallback->second;
    }

    bool offers(const std::string& key) const {
        const std::string list = "," + setting("formats") + ",";
        return list.find("," + key + ",") != std::string::npos;
    }

    void reset() {
        resetting = false;
        echo = true;
        fclass = 0;
        callerId = false;
        format = 133;
        offHook = false;
        dialing = false;
        farEndGone = false;
        mode = Mode::Command;
        command.clear();
    }

    void send(const std::string& bytes) {
        if (holding) {
            held += bytes;
            return;
        }
        // A hung modem: nothing leaves it.
        if (mute)
            return;
        if (terminal.master >= 0)
            pendingOut += bytes;
        // A reader that stopped reading loses audio, as on a real port.
        if (pendingOut.size() > (1u << 20))
            pendingOut.erase(0, pendingOut.size() - (1u << 20));
    }

    void result(const std::string& text) { send("\r\n" + text + "\r\n"); }

    void event(char code) { send(std::string{DLE, code}); }

    void setHook(bool on) {
        if (offHook == on)
            return;
        offHook = on;
        say(on ? "STATE OFFHOOK" : "STATE ONHOOK");
        if (!on) {
            farEndGone = false;
            dialing = false;
            // Rings and busy tones of the call that ended stop.
            schedule.erase(std::remove_if(schedule.begin(), schedule.end(),
                                          [](const Scheduled& s) { return s.what == "BUSY"; }),
                           schedule.end());
        } else {
            schedule.erase(
                std::remove_if(schedule.begin(), schedule.end(),
                               [](const Scheduled& s) { return s.what == "RING" || s.what == "CID"; }),
                schedule.end());
        }
    }

    void call(const std::string& spec) {
        char* end = nullptr;
        const long rings = std::strtol(spec.c_str(), &end, 10);
        const long gap = std::strtol(end, &end, 10);
        std::string who = end;
        while (!who.empty() && who.front() == ' ')
            who.erase(0, 1);
        caller = unescape(who);
        int64_t due = nowNs();
        for (long i = 0; i < rings; ++i) {
            schedule.push_back({due, "RING"});
            if (i == 0 && !who.empty())
                schedule.push_back({due + 200000000, "CID"});
            due += int64_t(gap) * 1000000;
        }
    }

    void ring() {
        if (mode == Mode::Command)
            result("RING");
        else
            event('R');
    }

    void callerIdBlock() {
        if (!callerId || mode != Mode::Command)
            return;
        const size_t bar = caller.find('|');
        const std::string number = caller.substr(0, bar);
        const std::string name = bar == std::string::npos ? std::string() : caller.substr(bar + 1);
        if (setting("cid") == "unformatted") {
            std::string message;
            auto parameter = [&](int type, const std::string& value) {
                message += char(type);
                message += char(value.size());
                message += value;
            };
            parameter(0x01, "12171405");
            parameter(number.empty() ? 0x04 : 0x02, number.empty() ? "P" : number);
            parameter(name.empty() ? 0x08 : 0x07, name.empty() ? "P" : name);
            std::string whole = std::string(1, char(0x80)) + char(message.size()) + message;
            int sum = 0;
            for (const char c : whole)
                sum += uint8_t(c);
            whole += char((0x100 - (sum & 0xFF)) & 0xFF);
            std::string hex;
            char pair[4];
            for (const unsigned char c : whole) {
                std::snprintf(pair, sizeof pair, "%02X", c);
                hex += pair;
            }
            result("MESG = " + hex);
            return;
        }
        send("\r\nDATE = 1217\r\nTIME = 1405\r\nNMBR = " + (number.empty() ? std::string("P") : number) +
             "\r\nNAME = " + (name.empty() ? std::string("O") : name) + "\r\n");
    }

    void fire(const Scheduled& item) {
        if (item.what == "RING") {
            if (!offHook)
                ring();
        } else if (item.what == "CID") {
            if (!offHook)
                callerIdBlock();
        } else if (item.what == "BUSY") {
            if (offHook && farEndGone) {
                event('b');
                schedule.push_back({item.due + 500000000, "BUSY"});
            }
        } else if (item.what == "SAID") {
            say("SAID " + std::to_string(nowNs()));
        } else if (item.what.rfind("EVENT ", 0) == 0) {
            event(item.what[6]);
        } else if (item.what == "RESETDONE") {
            resetting = false;
            result("OK");
        } else if (item.what == "DIALRESULT") {
            if (!dialing)
                return;
            dialing = false;
            const std::string answer = setting("dial");
            result(answer);
            if (answer != "VCON" && answer != "OK")
                setHook(false);
        }
    }

    void load(const std::string& path) {
        SF_INFO info{};
        SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
        if (!file) {
            std::fprintf(stderr, "voice_modem: %s: %s\n", path.c_str(), sf_strerror(nullptr));
            return;
        }
        std::vector<int16_t> samples(size_t(info.frames) * size_t(info.channels));
        const sf_count_t got = sf_readf_short(file, samples.data(), info.frames);
        sf_close(file);
        voice.clear();
        for (sf_count_t i = 0; i < got; ++i)
            voice.push_back(samples[size_t(i) * size_t(info.channels)]);
        voicePos = 0;
        voiceAnnounced = false;
        byClock = false;
    }

    void commandByte(char c) {
        if (dialing) {
            // Any character ends the dialling.
            dialing = false;
            result("NO CARRIER");
            setHook(false);
            return;
        }
        if (c == DLE) {
            commandDle = true;
            return;
        }
        if (commandDle) {
            commandDle = false;
            return;
        }
        if (c == '\n')
            return;
        if (c != '\r') {
            if (command.size() < 512)
                command += c;
            return;
        }
        const std::string line = command;
        command.clear();
        // The answer it held comes now, ahead of this line's.
        if (!held.empty())
            send(std::exchange(held, std::string()));
        say("AT " + emulated::printable(line));
        if (!muteAt.empty() && line == muteAt) {
            mute = true;
            muteAt.clear();
        }
        if (mute || resetting || (!line.empty() && setting("ignore") == line))
            return;
        if (garbage) {
            std::string junk;
            for (int i = 0; i < 300; ++i)
                junk += char((i * 37 + 11) % 256 == '\r' ? 0 : (i * 37 + 11) % 256);
            junk.append(5000, 'x');
            std::replace(junk.begin(), junk.end(), '\r', '\0');
            std::replace(junk.begin(), junk.end(), '\n', '\0');
            send(junk);
            return;
        }
        if (echo)
            send(line + "\r");
        holding = !line.empty() && setting("late") == line;
        if (holding)
            settings.erase("late");
        execute(line);
        holding = false;
        if (const auto due = callsAt.find(line); due != callsAt.end()) {
            call(due->second);
            callsAt.erase(due);
        }
    }

    // One command line: AT and its commands, basic ones run together, extended ones split by ';'.
    void execute(const std::string& raw) {
        std::string line;
        for (const char c : raw)
            line += char(std::toupper(static_cast<unsigned char>(c)));
        while (!line.empty() && line.back() == ' ')
            line.pop_back();
        if (line.rfind("AT", 0) != 0) {
            if (!line.empty())
                result("ERROR");
            return;
        }
        std::string rest = line.substr(2);
        std::string answer = "OK";
        while (!rest.empty()) {
            std::string one;
            if (rest[0] == '+' || rest[0] == '#') {
                const size_t end = rest.find(';');
                one = rest.substr(0, end);
                rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
            } else if (rest[0] == 'D') {
                one = rest;
                rest.clear();
            } else {
                size_t end = 1;
                while (end < rest.size() &&
                       (std::isdigit(static_cast<unsigned char>(rest[end])) || rest[end] == '&'))
                    ++end;
                one = rest.substr(0, end);
                rest = rest.substr(end);
            }
            answer = run(one);
            if (answer != "OK")
                break;
        }
        if (!answer.empty())
            result(answer);
    }

    // One command; its final result ("" when it sends its own, or none yet).
    std::string run(const std::string& c) {
        if (c == "Z" || c == "Z0" || c == "&F") {
            setHook(false);
            reset();
            const int slow = std::atoi(setting("atzms").c_str());
            if (c == "&F" || slow <= 0)
                return "OK";
            resetting = true;
            schedule.push_back({nowNs() + int64_t(slow) * 1000000, "RESETDONE"});
            return "";
        }
        if (c == "E0" || c == "E") {
            echo = false;
            return "OK";
        }
        if (c == "E1") {
            echo = true;
            return "OK";
        }
        if (c == "V1" || c == "Q0" || c.rfind("S", 0) == 0 || c.rfind("&", 0) == 0)
            return "OK";
        if (c == "H" || c == "H0") {
            setHook(false);
            return "OK";
        }
        if (c == "I3" || c == "I") {
            send("\r\n" + setting("model") + "\r\n");
            return "OK";
        }
        if (c == "+GMM") {
            if (setting("gmm") != "on")
                return "ERROR";
            send("\r\n" + setting("model") + "\r\n");
            return "OK";
        }
        if (c == "+GMI") {
            send("\r\nEmulated\r\n");
            return "OK";
        }
        if (c == "+FCLASS=?") {
            send("\r\n" + setting("classes") + "\r\n");
            return "OK";
        }
        if (c.rfind("+FCLASS=", 0) == 0) {
            const std::string wanted = c.substr(8);
            const std::string list = "," + setting("classes") + ",";
            if (list.find("," + wanted + ",") == std::string::npos)
                return "ERROR";
            fclass = std::atoi(wanted.c_str());
            return "OK";
        }
        if (c == "+VCID=1" || c == "+VCID=2") {
            if (setting("cid") == "hash")
                return "ERROR";
            callerId = true;
            return "OK";
        }
        if (c == "#CID=1") {
            callerId = true;
            return "OK";
        }
        if (c == "+VCID=0" || c == "#CID=0") {
            callerId = false;
            return "OK";
        }
        if (c == "+IFC=?") {
            const std::string ifc = setting("ifc");
            if (ifc == "none")
                return "ERROR";
            send(ifc == "hardware" ? "\r\n(0-2),(0-2)\r\n"
                 : ifc == "zero"   ? "\r\n0\r\n"
                                   : "\r\n(0,1),(0,1)\r\n");
            return "OK";
        }
        if (c.rfind("+IFC=", 0) == 0 || c.rfind("+VSD", 0) == 0 || c.rfind("+VIT", 0) == 0 ||
            c.rfind("+VGT", 0) == 0 || c.rfind("+VGR", 0) == 0 || c.rfind("+VRA", 0) == 0 ||
            c.rfind("+VRN", 0) == 0 || c.rfind("+VEM", 0) == 0)
            return fclass == 8 || c.rfind("+IFC", 0) == 0 ? "OK" : "ERROR";
        if (fclass != 8 && c.rfind("+V", 0) == 0)
            return "ERROR";
        if (c == "+VSM=?") {
            for (const Format& f : Formats)
                if (offers(f.key))
                    send("\r\n" + std::to_string(f.code) + ",\"" + f.name + "\"," + std::to_string(f.bits) +
                         ",0,(7200,8000),(0),(0)");
            send("\r\n");
            return "OK";
        }
        if (c.rfind("+VSM=", 0) == 0) {
            const int code = std::atoi(c.c_str() + 5);
            const Format* f = formatByCode(code);
            const size_t comma = c.find(',');
            const int rate = comma == std::string::npos ? Rate : std::atoi(c.c_str() + comma + 1);
            if (!f || !offers(f->key) || f->bits == 4 || rate != Rate)
                return "ERROR";
            format = code;
            return "OK";
        }
        if (c == "+VLS=?") {
            send("\r\n0,\"\",B0804100,B0804100,B0804100\r\n1,\"T\",0B8433C1,0FE431C1,0B8431C1\r\n");
            return "OK";
        }
        if (c == "+VLS=1") {
            setHook(true);
            return setting("vcon") == "on" ? "VCON" : "OK";
        }
        if (c == "+VLS=0") {
            setHook(false);
            return "OK";
        }
        if (c == "+VTS=?") {
            send("\r\n(200-3300),(200-3300),(0-50)\r\n");
            return "OK";
        }
        if (c.rfind("+VTS=", 0) == 0)
            return "OK";
        if (c == "+VTR=?")
            return setting("duplex") == "on" || setting("duplex") == "refused" ? "OK" : "ERROR";
        if (c == "+VTX" || c == "+VRX" || c == "+VTR") {
            if (!offHook || (c == "+VTR" && setting("duplex") != "on"))
                return "ERROR";
            startStream(c == "+VTX" ? Mode::Vtx : c == "+VRX" ? Mode::Vrx : Mode::Vtr);
            return "";
        }
        if (c.rfind("D", 0) == 0) {
            std::string number;
            for (const char d : c.substr(1))
                if (std::isdigit(static_cast<unsigned char>(d)) || d == '*' || d == '#')
                    number += d;
            setHook(true);
            dialing = true;
            say("DIALED " + number);
            if (setting("dial") != "wait")
                schedule.push_back(
                    {nowNs() + int64_t(std::atoi(setting("dialms").c_str())) * 1000000, "DIALRESULT"});
            return "";
        }
        return "ERROR";
    }

    void startStream(Mode next) {
        mode = next;
        dataDle = false;
        pendingByte = -1;
        draining = false;
        playBuffer.clear();
        streamStart = nowNs();
        played = 0;
        recorded = 0;
        say(next == Mode::Vtx ? "STREAM VTX" : next == Mode::Vrx ? "STREAM VRX" : "STREAM VTR");
        result("CONNECT");
    }

    void endStream(bool sendEtx) {
        if (sendEtx)
            send(std::string{DLE, ETX});
        mode = Mode::Command;
        playBuffer.clear();
        draining = false;
        say("STREAM END");
        result(setting("vcon") == "on" ? "VCON" : "OK");
    }

    void dataByte(char c) {
        if (!dataDle) {
            if (c == DLE)
                dataDle = true;
            else
                sample(uint8_t(c));
            return;
        }
        dataDle = false;
        const bool receiving = mode == Mode::Vrx || mode == Mode::Vtr;
        switch (c) {
        case DLE:
            sample(uint8_t(DLE));
            break;
        case ETX:
            if (mode == Mode::Vtx)
                draining = true;
            break;
        case CAN:
            playBuffer.clear();
            break;
        case DC4:
            if (mode == Mode::Vtx || (receiving && setting("stop") == "dc4"))
                endStream(receiving);
            break;
        case '!':
            if (receiving && setting("stop") == "dle!")
                endStream(true);
            break;
        case '^':
            if (mode == Mode::Vtr)
                endStream(true);
            break;
        default:
            break;
        }
    }

    void sample(uint8_t byte) {
        if (mode == Mode::Vrx)
            return; // while recording the modem takes no samples
        switch (format) {
        case 133:
            if (pendingByte < 0) {
                pendingByte = byte;
                return;
            }
            playBuffer.push_back(int16_t(uint16_t(pendingByte) | uint16_t(byte) << 8));
            pendingByte = -1;
            break;
        case 131:
            playBuffer.push_back(ulawDecode(byte));
            break;
        case 132:
            playBuffer.push_back(alawDecode(byte));
            break;
        default:
            playBuffer.push_back(int16_t((int(byte) - 128) * 256));
            break;
        }
    }

    void play(int64_t now) {
        const int64_t due = (now - streamStart) * Rate / 1000000000;
        int64_t count = due - played;
        if (count <= 0)
            return;
        const int64_t take = std::min<int64_t>(count, int64_t(playBuffer.size()));
        if (take > 0) {
            if (marked) {
                for (int64_t i = 0; i < take; ++i) {
                    if (playBuffer[size_t(i)] != 0) {
                        marked = false;
                        say("SOUND " + std::to_string(now));
                        break;
                    }
                }
            }
            if (out) {
                std::vector<uint8_t> bytes;
                for (int64_t i = 0; i < take; ++i) {
                    const auto value = uint16_t(playBuffer[size_t(i)]);
                    bytes.push_back(uint8_t(value & 0xFF));
                    bytes.push_back(uint8_t(value >> 8));
                }
                std::fwrite(bytes.data(), 1, bytes.size(), out);
                std::fflush(out);
            }
            playBuffer.erase(playBuffer.begin(), playBuffer.begin() + take);
        }
        played = due;
        if (draining && playBuffer.empty())
            endStream(false);
    }

    void record(int64_t now) {
        const int64_t due = (now - streamStart) * Rate / 1000000000;
        std::string bytes;
        for (; recorded < due; ++recorded) {
            int16_t value = 0;
            if (byClock) {
                // What the caller says at this sample's moment, heard or not.
                const int64_t at = (streamStart - voiceStart) * Rate / 1000000000 + recorded;
                if (at >= 0 && at < int64_t(voice.size()))
                    value = voice[size_t(at)];
            } else if (voicePos < voice.size()) {
                if (!voiceAnnounced) {
                    voiceAnnounced = true;
                    say("SAYING " + std::to_string(now));
                }
                value = voice[voicePos++];
                if (voicePos == voice.size())
                    say("SAID " + std::to_string(now));
            }
            switch (format) {
            case 133:
                bytes += char(uint16_t(value) & 0xFF);
                bytes += char(uint16_t(value) >> 8);
                break;
            case 131:
                bytes += char(ulawEncode(value));
                break;
            case 132:
                bytes += char(alawEncode(value));
                break;
            default:
                bytes += char((value >> 8) + 128);
                break;
            }
        }
        std::string shielded;
        for (const char c : bytes) {
            shielded += c;
            if (c == DLE)
                shielded += DLE;
        }
        if (holdSamples > 0) {
            heldAudio += shielded;
            heldSamples += int64_t(bytes.size()) / (format == 133 ? 2 : 1);
            if (heldSamples < holdSamples)
                return;
            holdSamples = 0;
            shielded = heldAudio;
            heldAudio.clear();
            say("BURST " + std::to_string(shielded.size()));
        }
        send(shielded);
    }

    std::map<std::string, std::string> settings;
    emulated::PseudoTerminal terminal;
    std::string pendingOut;
    std::deque<Scheduled> schedule;
    std::string command;
    bool commandDle = false;
    bool mute = false;
    std::string muteAt; // the command line that makes it mute
    bool garbage = false;
    bool echo = true;
    int fclass = 0;
    bool callerId = false;
    int format = 133;
    bool offHook = false;
    bool dialing = false;
    bool farEndGone = false;
    std::string caller;
    Mode mode = Mode::Command;
    bool dataDle = false;
    int pendingByte = -1;
    bool draining = false;
    std::vector<int16_t> playBuffer;
    int64_t streamStart = 0;
    int64_t played = 0;
    int64_t recorded = 0;
    std::vector<int16_t> voice;
    size_t voicePos = 0;
    bool voiceAnnounced = true;
    bool byClock = false;
    int64_t voiceStart = 0;
    bool holding = false;
    std::string held;
    std::map<std::string, std::string> callsAt;
    bool marked = false;
    bool resetting = false;
    bool flooding = false;   // "DRAINED" is due once what was sent went into the port
    int64_t holdSamples = 0; // the caller's audio is held back until this much is there
    int64_t heldSamples = 0;
    std::string heldAudio;
};

} // namespace

int main(int argc, char** argv) {
    Modem modem;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--link")
            modem.link = argv[i + 1];
        else if (option == "--out")
            modem.out = std::fopen(argv[i + 1], "ab");
    }
    if (!modem.plug()) {
        std::perror("voice_modem");
        return 1;
    }

    std::string input;
    char buffer[8192];
    for (;;) {
        pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {modem.masterFd(), 0, 0}};
        if (modem.wantsInput())
            fds[1].events |= POLLIN;
        if (modem.hasOutput())
            fds[1].events |= POLLOUT;
        const int count = modem.masterFd() >= 0 ? 2 : 1;
        if (::poll(fds, nfds_t(count), 5) < 0)
            continue;
        if (count == 2 && (fds[1].revents & POLLIN)) {
            const ssize_t n = ::read(modem.masterFd(), buffer, sizeof buffer);
            if (n > 0)
                modem.fromPort(buffer, n);
        }
        if ((fds[0].revents & (POLLIN | POLLHUP)) &&
            !emulated::takeCommands(input, [&modem](const std::string& line) { modem.fromTest(line); }))
            break;
        modem.tick();
        modem.flush();
    }
    modem.unplug();
    if (modem.out)
        std::fclose(modem.out);
    return 0;
}
