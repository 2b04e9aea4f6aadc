#include "resources/EventLog.h"

#include <wx/datetime.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include <cstdio>

namespace {

EventLog* g_installed = nullptr;

// The value after "key" up to a separator becomes "***".
void MaskAfter(wxString& text, const wxString& key, const wxString& separators) {
    const wxString lower = text.Lower();
    size_t from = 0;
    wxString masked;
    for (size_t at; (at = lower.find(key, from)) != wxString::npos;) {
        size_t end = at + key.length();
        while (end < text.length() && separators.Find(text[end]) == wxNOT_FOUND)
            ++end;
        masked << text.Mid(from, at + key.length() - from) << "***";
        from = end;
    }
    if (from == 0)
        return;
    masked << text.Mid(from);
    text = masked;
}

// "scheme://user:password@host" becomes "scheme://***@host". The host follows the last "@"
// before the path: a password may hold "@" and ":" as typed.
void MaskUserInfo(wxString& text) {
    for (size_t from = 0, at; (at = text.find("://", from)) != wxString::npos; from = at + 3) {
        const size_t start = at + 3;
        const size_t end = text.find_first_of("/ \t\r\n'\"", start);
        const size_t host = end == start ? wxString::npos : text.rfind('@', end - 1);
        if (host != wxString::npos && host >= start && text.find(':', start) < host)
            text.replace(start, host - start, "***");
    }
}

} // namespace

void EventLog::Install() {
    if (g_installed)
        return;
    auto* log = new EventLog;
    log->m_previous = wxLog::SetActiveTarget(log);
    g_installed = log;
}

void EventLog::Uninstall() {
    EventLog* log = g_installed;
    // Someone else may have taken its place since (and deleted it: then nothing is left).
    if (!log || wxLog::GetActiveTarget() != log)
        return;
    wxLog::SetActiveTarget(log->m_previous);
    log->m_previous = nullptr;
    delete log;
}

EventLog::~EventLog() {
    {
        std::lock_guard<std::mutex> lock(m_guard);
        for (auto& [place, run] : m_runs)
            EndRun(place, run);
    }
    if (g_installed == this)
        g_installed = nullptr;
    // Deleted as the active target by someone else (the toolkit's clean-up, which takes only
    // the active one): the target it replaced is reachable from nowhere else.
    delete m_previous;
}

wxString EventLog::Folder() {
    wxString state;
    if (!wxGetEnv("XDG_STATE_HOME", &state) || !wxIsAbsolutePath(state))
        state = wxGetHomeDir() + "/.local/state";
    return state + "/roduviriz";
}

wxString EventLog::FilePath() {
    return Folder() + "/roduviriz.log";
}

wxString EventLog::Masked(const wxString& text) {
    wxString masked = text;
    MaskAfter(masked, "password=", "& \t\r\n");
    MaskAfter(masked, "authorization: ", "\r\n");
    MaskUserInfo(masked);
    return masked;
}

void EventLog::DoLogRecord(wxLogLevel level, const wxString& message, const wxLogRecordInfo& info) {
    const wxString text = Masked(message);
    wxString place = "roduviriz", rest = text;
    if (level == wxLOG_Trace) {
        place = "trace";
    } else if (const int colon = text.Find(": "); colon != wxNOT_FOUND && colon > 0) {
        place = text.Left(static_cast<size_t>(colon));
        rest = text.Mid(static_cast<size_t>(colon) + 2);
    }
    {
        std::lock_guard<std::mutex> lock(m_guard);
        Run& run = m_runs[place];
        if (run.text == rest && !rest.empty()) {
            ++run.repeats;
        } else {
            EndRun(place, run);
            run.text = rest;
            Write(place, rest);
        }
    }
    if (level <= wxLOG_Error && m_previous)
        m_previous->LogRecord(level, message, info);
}

void EventLog::EndRun(const wxString& place, Run& run) {
    if (run.repeats > 0)
        Write(place, wxString::Format("repeated %lu times", run.repeats));
    run.repeats = 0;
}

void EventLog::Write(const wxString& place, const wxString& text) {
    const wxString line =
        wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S ") + place + ": " + text + "\n";
    const wxScopedCharBuffer bytes = line.utf8_str();
    std::fputs(bytes.data(), stderr);
    if (!OpenFile())
        return;
    if (m_size + static_cast<wxFileOffset>(bytes.length()) > MAX_FILE_BYTES) {
        // The older part stays as the one old file; the new one starts empty.
        m_file.Close();
        wxRenameFile(FilePath(), FilePath() + ".1", true);
        if (!OpenFile())
            return;
    }
    if (m_file.Write(bytes.data(), bytes.length()) == bytes.length()) {
        m_size += static_cast<wxFileOffset>(bytes.length());
        m_file.Flush();
    }
}

bool EventLog::OpenFile() {
    if (m_file.IsOpened())
        return true;
    if (m_fileFailed)
        return false;
    wxLogNull quiet;
    if (!wxFileName::Mkdir(Folder(), 0700, wxPATH_MKDIR_FULL) || !m_file.Open(FilePath(), "a")) {
        // Said once; the standard error still gets every line.
        m_fileFailed = true;
        std::fprintf(stderr, "roduviriz: the log %s cannot be written\n",
                     FilePath().utf8_str().data());
        return false;
    }
    m_size = m_file.Length();
    return true;
}
