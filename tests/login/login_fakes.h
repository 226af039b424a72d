// Fakes for the seal login: a digest module, a PIN prompt, the seal service
// and a UI whose status lines and boxes can be inspected from any thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/ui.h"
#include "login/digest_module.h"
#include "login/pin_prompt.h"
#include "service/seal_service.h"

namespace qex::test {

// A deterministic digest of `size` bytes that depends on every data byte.
inline std::string FakeDigestOf(const std::string& data, int size) {
    // Every data byte is XORed into the state, which is then multiplied, so each byte changes the
    // result; output byte i is the top 8 bits after also mixing in i. A size of 0 or less gives an
    // empty string.
    std::string out;
    std::uint32_t h = 2166136261u;
    for (unsigned char c : data) h = (h ^ c) * 16777619u;
    for (int i = 0; i < size; ++i) {
        h = (h ^ static_cast<std::uint32_t>(i)) * 16777619u;
        out += static_cast<char>(h >> 24);
    }
    return out;
}

class FakeDigestModule : public IDigestModule {
public:
    bool loadable = true;
    bool hasEntry = true;
    int digestSize = 32;
    // The call number is digested.size() after the input is recorded, so a failed call still
    // counts.
    int failOnCall = 0;       // 1-based call that reports no digest, 0: none
    int reportedSizeOnFailure = 0;  // the length that call reports

    int loads = 0, unloads = 0;
    bool loaded = false;
    std::vector<std::string> digested;
    std::vector<int> roomGiven;
    // Set when Digest runs with no successful Load before it, or after Unload.
    bool calledWhileUnloaded = false;

    bool Load() override {
        ++loads;
        // A failing Load leaves the module unloaded, so FindEntry then answers false.
        loaded = loadable;
        return loadable;
    }
    bool FindEntry() override { return loaded && hasEntry; }
    void Digest(const unsigned char* data, long long length, unsigned char* out,
                int* outLen) override {
        if (!loaded) calledWhileUnloaded = true;
        digested.emplace_back(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        // Records the room the caller offered before *outLen is overwritten.
        roomGiven.push_back(*outLen);
        // For example, with failOnCall 2 the second call reports reportedSizeOnFailure and writes
        // nothing to out.
        if (static_cast<int>(digested.size()) == failOnCall) {
            *outLen = reportedSizeOnFailure;
            return;
        }
        const std::string d = FakeDigestOf(digested.back(), digestSize);
        // At most *outLen bytes are written, but the full size is reported: with 16 bytes of room
        // and digestSize 32, the caller gets 16 bytes and a length of 32.
        for (int i = 0; i < digestSize && i < *outLen; ++i) out[i] = static_cast<unsigned char>(d[i]);
        *outLen = digestSize;
    }
    void Unload() override {
        // Only an Unload of a loaded module is counted, so repeated Unload calls do not add up.
        if (loaded) ++unloads;
        loaded = false;
    }
};

class FakePinPrompt : public IPinPrompt {
public:
    int answer = kIdOk;
    std::string typed = "123456";
    int asked = 0;
    std::function<void()> whileOpen;  // runs while the "dialog" is up

    int AskPin(std::string* pin) override {
        ++asked;
        // The hook runs before answer and typed are read, so it can change what this call returns.
        if (whileOpen) whileOpen();
        // Any answer other than kIdOk leaves the caller's pin as it was.
        if (answer == kIdOk) *pin = typed;
        return answer;
    }
};

class FakeSealService : public ISealService {
public:
    std::string loginCheckReply = "QEXRET:http://seal.example/img/1.png";
    std::vector<std::string> loginChecks;
    std::vector<std::pair<std::string, std::string>> sealLogs;
    // Guards loginChecks and sealLogs, which calls from other threads may fill; a test reading
    // them while calls can still arrive must hold it.
    std::mutex lock;

    // The name and message queries answer empty and record nothing.
    std::string QueryUkNameByCerBase64(const std::string&) override { return std::string(); }
    std::string QueryUkImgByCerBase64(const std::string& arg0) override {
        std::lock_guard<std::mutex> g(lock);
        loginChecks.push_back(arg0);
        return loginCheckReply;
    }
    std::string AddUkSealLog(const std::string& arg0, const std::string& arg1) override {
        std::lock_guard<std::mutex> g(lock);
        sealLogs.emplace_back(arg0, arg1);
        return "QEXRET";
    }
    std::string QueryUkMsgByCerHashBase64(const std::string&) override { return std::string(); }
};

// Status lines and message boxes, safe to record from several threads.
class SharedUi : public IKeyUi {
public:
    void AppendStatus(const std::string& line) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_status.push_back(line);
    }
    // Only the text is kept; caption and type are dropped, and the answer is always kIdOk.
    int ShowMessage(const std::string& text, const std::string&, unsigned) override {
        std::lock_guard<std::mutex> g(m_lock);
        m_boxes.push_back(text);
        return kIdOk;
    }
    // Returns a copy taken under the lock, so the caller can inspect it while other threads keep
    // appending.
    std::vector<std::string> Status() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_status;
    }
    std::vector<std::string> Boxes() {
        std::lock_guard<std::mutex> g(m_lock);
        return m_boxes;
    }

private:
    std::mutex m_lock;
    std::vector<std::string> m_status;
    std::vector<std::string> m_boxes;
};

}  // namespace qex::test
