/*
 * Shows the user an available update and lets them download it, install it or put it off. The
 * constructor gathers texts and the functions an UpdateFlow needs; show_dialog() then creates the
 * window and runs a message loop until the window closes. Button presses go to the flow, which has
 * this object as its view, and work from other threads comes back through the Mailbox, whose
 * RUN_TASKS message makes the window's thread run it. A change of resolution goes through
 * apply_dpi(), relayout() and place_controls() in that order, because the layout is computed from
 * the new fonts' line heights.
 */
#include "gui/win32/windows_update_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "common/constants.h"
#include "gui/win32/dark_frame.h"
#include "gui/win32/window_class.h"
#include "gui/win32/window_dpi.h"
#include "gui/win32/window_fitting.h"
#include "gui/win32/window_geometry.h"
#include "gui/win32/window_icons.h"
#include "localization/localization_manager.h"
#include "logging/log.h"
#include "platform/windows/wide_text.h"
#include "update/manifest_update_client.h"
#include "update/windows/powershell_installer_verifier.h"
#include "update/windows/start_installer.h"

namespace quibex {

namespace fs = std::filesystem;

namespace {

constexpr wchar_t UPDATE_WINDOW_CLASS[] = L"QuibexUpdateWindow";
constexpr UINT RUN_TASKS = WM_APP + 1;
constexpr UINT CLOSE_WINDOW = WM_APP + 2;
constexpr UINT_PTR TOPMOST_TIMER = 1;

// A multi-line edit control wants CR LF between lines.
std::wstring edit_text(const std::string& text) {
    // Builds the text one character at a time and looks just at the last one written: "a\nb"
    // becomes "a\r\nb", "a\r\nb" stays as it is, and in "\n\n" each line feed gets a carriage
    // return of its own.
    std::wstring wide;
    for (const wchar_t c : platform::widen(text)) {
        if (c == L'\n' && (wide.empty() || wide.back() != L'\r'))
            wide += L'\r';
        wide += c;
    }
    return wide;
}

}  // namespace

// Results of the download thread on their way to the window's thread. It outlives the
// window: once the window is gone, posting drops the task.
struct WindowsUpdateDialog::Mailbox {
    // Guards both fields below, since post() may run on another thread while the window's thread
    // takes tasks or closes.
    std::mutex mutex;
    // Null until create_window() sets it and again after close(). A task posted in either state is
    // dropped, not kept for later.
    HWND window = nullptr;
    std::vector<std::function<void()>> tasks;

    void post(std::function<void()> task) {
        std::lock_guard lock(mutex);
        if (window == nullptr)
            return;
        tasks.push_back(std::move(task));
        // One message serves a whole batch: three tasks posted before the window reacts cause a
        // single RUN_TASKS, sent for the first. This relies on take() emptying the list
        // completely, or the next post() would send nothing.
        if (tasks.size() == 1)
            PostMessageW(window, RUN_TASKS, 0, 0);
    }
    std::vector<std::function<void()>> take() {
        std::lock_guard lock(mutex);
        // Swaps the list out under the lock so that the caller runs the tasks without holding it.
        // A task may therefore call post() itself, which finds an empty list and sends a new
        // message.
        return std::exchange(tasks, {});
    }
    // A RUN_TASKS message that is still queued after this does no harm: take() hands it an empty
    // list.
    void close() {
        std::lock_guard lock(mutex);
        window = nullptr;
        tasks.clear();
    }
};

// Creates no window and starts no thread. The view is usable from here on, but its methods have to
// cope with window_ and the buttons being null until create_window() has run.
WindowsUpdateDialog::WindowsUpdateDialog(std::shared_ptr<BaseUpdateClient> update_client,
                                         UpdateInfo update_info,
                                         std::shared_ptr<LocalizationManager> localization,
                                         UpdateDialogOptions options)
    : update_client_(std::move(update_client)),
      info_(std::move(update_info)),
      localization_(std::move(localization)),
      options_(std::move(options)),
      mailbox_(std::make_shared<Mailbox>()) {
    // Captures the shared pointer rather than `this`, so copies of the function handed to the flow
    // do not depend on the dialog's lifetime. Without a localization manager the fallback text is
    // returned.
    translate_ = [localization = localization_](const std::string& key,
                                                const std::string& fallback) {
        return localization ? localization->translate(key, fallback) : fallback;
    };
    texts_ = update_window_texts(translate_, info_, std::string(VERSION));
    status_ = texts_.ready_status;
    download_label_ = texts_.download_label;

    UpdateFlowServices services;
    // With a client of another type, services.download stays empty. The raw `manifest` pointer is
    // valid in the lambda because the shared pointer beside it keeps the same object alive.
    if (auto* client = dynamic_cast<ManifestUpdateClient*>(update_client_.get())) {
        // The flow's thread holds the client as long as it needs it.
        services.download = [client = update_client_, manifest = client](
                                const std::string& source,
                                const std::optional<std::string>& checksum) {
            return manifest->download_update(source, checksum);
        };
    }
    services.verify = options_.verify ? options_.verify
                                      : [](const fs::path& path) { return verify_installer(path); };
    services.start_program = options_.start_program ? options_.start_program : start_installer;
    // What follows an installation is chosen in this order: the caller's own after_install, then
    // quit_owner on a separate thread, and failing both, ending this process.
    if (options_.after_install) {
        services.after_install = options_.after_install;
    } else if (options_.quit_owner) {
        services.after_install = [quit = options_.quit_owner] {
            try {
                // Detached, so that the caller returns at once and does not wait for the owner to
                // quit. The catch below covers a thread that could not be started; then the
                // process is ended directly.
                std::thread(quit).detach();
            } catch (const std::exception& e) {
                log::error("Failed to quit application: {}", e.what());
                log::logger().flush();
                std::_Exit(0);
            }
        };
    } else {
        // Copies the path, so the function can run without the dialog.
        services.after_install = [info_file = options_.info_file] {
            if (info_file) {
                // With an error code the removal does not throw, so a file that is missing or
                // locked does not stop the process from ending.
                std::error_code ec;
                fs::remove(*info_file, ec);
            }
            // _Exit() runs no destructors and no exit handlers, so anything the logger still
            // buffers has to be written before it.
            log::logger().flush();
            std::_Exit(0);
        };
    }
    // Holds the mailbox, not the dialog: a thread that finishes late can still post, and finds the
    // mailbox closed.
    services.post = [mailbox = mailbox_](std::function<void()> task) {
        mailbox->post(std::move(task));
    };
    flow_ = std::make_shared<UpdateFlow>(*this, info_, translate_, std::move(services));
}

// The flow is detached and the mailbox closed before anything is torn down, so nothing more is
// delivered to this object. The window may already have been destroyed by close_dialog(), hence
// IsWindow(). The user data is cleared first so that the messages DestroyWindow() sends find no
// pointer there to an object that is going away.
WindowsUpdateDialog::~WindowsUpdateDialog() {
    flow_->detach_view();
    mailbox_->close();
    download_.reset();
    install_.reset();
    later_.reset();
    if (window_ != nullptr && IsWindow(window_)) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

void WindowsUpdateDialog::create_window() {
    register_window_class_once(
        UPDATE_WINDOW_CLASS,
        owner_window_procedure<WindowsUpdateDialog, &WindowsUpdateDialog::window_,
                               &WindowsUpdateDialog::handle_message>,
        "the update window");
    // close_dialog() compares against this id to tell whether it may destroy the window itself.
    thread_id_ = GetCurrentThreadId();
    box_brush_ = make_brush(colours_.surface);

    // Created hidden; shown once sized for its monitor's resolution and centred.
    window_ = CreateWindowExW(0, UPDATE_WINDOW_CLASS, platform::widen(texts_.window_title).c_str(),
                              FIXED_WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                              nullptr, GetModuleHandleW(nullptr), this);
    if (window_ == nullptr)
        throw std::runtime_error("CreateWindowExW failed for the update window (error " +
                                 std::to_string(GetLastError()) + ")");
    match_frame_to_palette(window_);
    {
        // From here on tasks are accepted, but they run no earlier than the message loop in
        // show_dialog(), when the controls exist.
        std::lock_guard lock(mailbox_->mutex);
        mailbox_->window = window_;
    }
    // The fonts, the layout and the controls have to exist before the window can be sized. fitted_
    // is set at the end of fit_to_monitor(), so this first apply_dpi() leaves the fitting to the
    // next line, while later ones do it themselves.
    apply_dpi(window_dpi(window_));
    fit_to_monitor();
}

void WindowsUpdateDialog::fit_to_monitor() {
    const ScreenPoint corner =
        centred_on_screen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN),
                          layout_.width, layout_.height);
    // The client area is centred as the toolkit centres a window: by its own size. Where the
    // work area cannot hold it (a high scale on a small screen), it shrinks and scrolls.
    const RECT frame = frame_for_client(layout_.width, layout_.height, FIXED_WINDOW_STYLE, dpi_);
    // Adding the frame's left and top turns the corner of the client area into that of the whole
    // window. With a frame of -8 and -31, a client corner at (660, 290) puts the window at (652,
    // 259).
    fit_window_to_work_area(window_, layout_.width, layout_.height, dpi_,
                            {corner.x + frame.left, corner.y + frame.top}, scroller_);
    fitted_ = true;
    // Fitting may change the scroll offset, and the controls are real windows that have to be
    // moved to match.
    place_controls();
}

void WindowsUpdateDialog::apply_dpi(int dpi) {
    dpi_ = dpi;
    // Fonts are made at the window's resolution, not stretched: a new monitor's scale gets
    // new fonts, and the controls are handed them before the old ones go.
    title_font_ = make_look_font(design::TITLE, dpi);
    heading_font_ = make_look_font(design::HEADING, dpi);
    version_font_ = make_look_font(design::BODY, dpi);
    warning_title_font_ = make_look_font(design::BODY_STRONG, dpi);
    warning_font_ = make_look_font(design::BODY, dpi);
    // The notes and the buttons are given their fonts to keep, so the old ones stay in locals
    // until this function ends, after both have received new ones. The other fonts are used just
    // while painting or measuring and can be replaced directly.
    FontHandle old_notes_font = std::exchange(notes_font_, make_look_font(design::SMALL, dpi));
    status_font_ = make_look_font(design::BODY, dpi);
    status_heading_font_ = make_look_font(design::BODY_STRONG, dpi);
    FontHandle old_button_font = std::exchange(button_font_, make_look_font(design::BUTTON, dpi));

    lines_.title = line_height(title_font_.get());
    lines_.heading = line_height(heading_font_.get());
    lines_.version = line_height(version_font_.get());
    lines_.warning_title = line_height(warning_title_font_.get());
    lines_.warning_text = line_height(warning_font_.get());
    lines_.status = line_height(status_font_.get());
    // Needs the fonts and line heights set above; on the first call it also creates the controls,
    // so notes_ may become non-null here.
    relayout();
    if (notes_ != nullptr) {
        SendMessageW(notes_, WM_SETFONT, reinterpret_cast<WPARAM>(notes_font_.get()), TRUE);
        const LayoutRect& text = layout_.notes_text;
        // The system draws the scroll bar in its own light colours: shown only when the notes
        // need it, so that short notes sit in a plain box.
        const auto count = SendMessageW(notes_, EM_GETLINECOUNT, 0, 0);
        // The line count includes wrapped lines, so it is right only after the control has its new
        // width, from relayout(), and its new font. For example, 12 lines of 16 px need 192 px: a
        // text area of 180 px gets the bar, one of 200 px does not.
        ShowScrollBar(notes_, SB_VERT, count * line_height(notes_font_.get()) > text.height);
    }
    set_window_icons(window_, dpi);

    if (fitted_)
        fit_to_monitor();
    InvalidateRect(window_, nullptr, FALSE);
}

void WindowsUpdateDialog::relayout() {
    // The labels are passed in as well as the line heights, so a changed label needs a new layout.
    layout_ =
        layout_update_window(info_.is_critical, !info_.release_notes.empty(),
                             {download_label_, texts_.install_label, later_label()}, lines_, dpi_);
    // Controls are created once; later calls move the existing ones.
    if (download_ == nullptr && install_ == nullptr)
        create_controls();
    place_controls();
}

// Just the wording differs for a critical update: the button closes the dialog in both cases.
std::string WindowsUpdateDialog::later_label() const {
    return info_.is_critical ? texts_.close_label : texts_.later_label;
}

// Has to follow each change of layout, font or scroll offset. The layout stays in content
// coordinates, and the offset is applied here for the controls and in paint() for what is drawn.
void WindowsUpdateDialog::place_controls() {
    for (const UpdateButtonSlot& slot : layout_.buttons)
        if (RoundedButton* b = button(slot.role))
            b->place(scroller_.shifted(to_rect(slot.rect)), button_font_.get());
    if (notes_ != nullptr) {
        // The text area reaches to 10 px from the box's right side, where its scroll bar sits.
        const RECT text = scroller_.shifted(to_rect(layout_.notes_text));
        // The right edge comes from the unshifted layout, which holds because scrolling moves rows
        // and not columns. A box ending at 580 at 96 dpi gives a control ending at 570. notes_box
        // has a value whenever notes_ exists, as both depend on the release notes.
        const int right = layout_.notes_box->right() - scale_to_dpi(10, dpi_);
        MoveWindow(notes_, text.left, text.top, right - text.left, text.bottom - text.top, TRUE);
    }
}

// The controls start with empty rectangles, and place_controls() gives them their place. The order
// of creation is also the order in which GetNextDlgTabItem() visits them, so the notes come after
// the buttons.
void WindowsUpdateDialog::create_controls() {
    const RECT none{};
    for (const UpdateButtonSlot& slot : layout_.buttons) {
        switch (slot.role) {
            case UpdateButton::download:
                download_ = std::make_unique<RoundedButton>(
                    window_, none, download_label_, design::ButtonRole::primary, button_font_.get(),
                    [this] { start_download(); });
                break;
            case UpdateButton::install:
                install_ = std::make_unique<RoundedButton>(
                    window_, none, texts_.install_label, design::ButtonRole::install,
                    button_font_.get(), [this] { install_update(); });
                // Stays disabled until set_button_state() enables it.
                install_->set_enabled(false);
                break;
            case UpdateButton::later:
                later_ = std::make_unique<RoundedButton>(
                    window_, none, later_label(), design::ButtonRole::secondary, button_font_.get(),
                    [this] { close_dialog(); });
                break;
        }
    }
    if (layout_.notes_box) {
        notes_ = CreateWindowExW(
            0, L"EDIT", edit_text(info_.release_notes).c_str(),
            // A tab stop, so that the notes can be reached and scrolled from the keyboard.
            WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_READONLY |
                ES_AUTOVSCROLL,
            0, 0, 0, 0, window_, nullptr, GetModuleHandleW(nullptr), nullptr);
        match_scroll_bars_to_palette(notes_);
    }
}

// Blocks until the window is closed. The thread that calls it becomes the window's thread, on
// which the painting, the button actions and the mailbox's tasks run.
void WindowsUpdateDialog::show_dialog() {
    log::info("Update dialog - current_version={}, new_version={}", VERSION, info_.shown_version());
    create_window();
    open_ = true;
    RECT client{};
    GetClientRect(window_, &client);
    log::info("Update window client area: {}x{}", client.right - client.left,
              client.bottom - client.top);
    ShowWindow(window_, SW_SHOW);
    UpdateWindow(window_);
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
    if (download_)
        SetFocus(download_->handle());

    MSG message;
    // The null window argument takes in messages for the whole thread, including the WM_NULL that
    // close_dialog() posts to it. WM_QUIT (0) and an error (-1) end the loop too; the window is
    // then left for the destructor.
    while (open_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A handled key skips TranslateMessage() as well, so it produces no WM_CHAR.
        if (handle_key(message))
            continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    open_ = false;
}

// Returns true when the message has been dealt with and must not be dispatched. Messages for other
// windows of this thread pass through untouched.
bool WindowsUpdateDialog::handle_key(const MSG& message) {
    if (window_ == nullptr || (message.hwnd != window_ && !IsChild(window_, message.hwnd)))
        return false;
    // 27 is Escape. Other characters go on to the control, such as Ctrl+C, which arrives as 3 and
    // copies the selection.
    if (message.message == WM_CHAR && message.hwnd == notes_ && notes_ != nullptr)
        return message.wParam == L'\t' || message.wParam == 27;  // the notes would beep
    if (message.message != WM_KEYDOWN)
        return false;
    if (message.wParam == VK_ESCAPE) {
        // Escape is "Later", while Later can be pressed (not during a download).
        if (later_ && later_->enabled())
            close_dialog();
        // Swallowed even when Later is disabled, so that Escape does nothing at all during a
        // download.
        return true;
    }
    if (message.wParam == VK_TAB && message.hwnd == notes_ && notes_ != nullptr) {
        // The read-only notes keep the arrows and page keys for scrolling; Tab leaves them.
        if (HWND next = GetNextDlgTabItem(window_, notes_, (GetKeyState(VK_SHIFT) & 0x8000) != 0))
            SetFocus(next);
        return true;
    }
    return false;
}

// Every way of closing ends here: the Later button, Escape, WM_CLOSE and calls from other threads.
void WindowsUpdateDialog::close_dialog() {
    if (window_ == nullptr)
        return;
    // A window can be destroyed only by the thread that created it, so another thread asks for it
    // by message and returns before the window is gone.
    if (GetCurrentThreadId() != thread_id_) {
        PostMessageW(window_, CLOSE_WINDOW, 0, 0);
        return;
    }
    try {
        ReleaseCapture();
        // Cleared first so that the loop in show_dialog() stops at its next check. Detaching the
        // flow and closing the mailbox before DestroyWindow() keeps further results from reaching
        // a window that is being destroyed.
        open_ = false;
        flow_->detach_view();
        mailbox_->close();
        if (IsWindow(window_))
            DestroyWindow(window_);
        // Wakes the message loop so that show_dialog() returns.
        PostThreadMessageW(thread_id_, WM_NULL, 0, 0);
    } catch (const std::exception& e) {
        log::debug("Error closing dialog: {}", e.what());
    }
}

void WindowsUpdateDialog::start_download() {
    flow_->start_download();
}

void WindowsUpdateDialog::install_update() {
    flow_->install_update();
}

// Returns null for a button that has not been created or that the layout does not contain, so
// callers have to check.
RoundedButton* WindowsUpdateDialog::button(UpdateButton role) const {
    switch (role) {
        case UpdateButton::download:
            return download_.get();
        case UpdateButton::install:
            return install_.get();
        case UpdateButton::later:
            return later_.get();
    }
    return nullptr;
}

void WindowsUpdateDialog::set_button_state(UpdateButton role, ButtonState state) {
    RoundedButton* target = button(role);
    if (target == nullptr)
        return;
    // Any state other than normal disables the button.
    target->set_enabled(state == ButtonState::normal);
    // A button that becomes available is something for the user to do, so the window is brought to
    // the front.
    if (state == ButtonState::normal)
        ensure_dialog_focus();
}

void WindowsUpdateDialog::focus_button(UpdateButton role) {
    if (RoundedButton* target = button(role); target != nullptr && target->enabled())
        SetFocus(target->handle());
}

// Windows may refuse SetForegroundWindow() to a process in the background, so the window is also
// made topmost for about 100 ms; the WM_TIMER case takes that back. A second call within that time
// restarts the same timer instead of adding another.
void WindowsUpdateDialog::ensure_dialog_focus() {
    if (window_ == nullptr || !IsWindow(window_))
        return;
    BringWindowToTop(window_);
    SetForegroundWindow(window_);
    SetWindowPos(window_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (SetTimer(window_, TOPMOST_TIMER, 100, nullptr) == 0)
        log::debug("Failed to ensure dialog focus: SetTimer failed (error {})", GetLastError());
}

void WindowsUpdateDialog::set_status(const std::string& text) {
    // The status line is drawn, not a control: the log is where support and tests read it.
    log::info("Update window status: {}", text);
    status_ = text;
    // Any new status ends the failed look, so show_failure() has to set the flag after calling
    // this.
    failed_ = false;
    // Before the window exists the text is just stored, and the first paint shows it.
    if (window_ != nullptr) {
        const RECT status = scroller_.shifted(to_rect(layout_.status_box));
        InvalidateRect(window_, &status, FALSE);
    }
}

void WindowsUpdateDialog::show_failure(const std::string& reason) {
    // Invalidating does not paint at once: by the time WM_PAINT arrives, failed_ is set and the
    // whole box is drawn as a failure.
    set_status(reason);
    failed_ = true;
    // "Try Again" says what Download does now; its width follows the new label.
    if (download_label_ != texts_.try_again_label) {
        // Assigned before relayout(), which measures this label. A second failure finds the label
        // already changed and skips the new layout.
        download_label_ = texts_.try_again_label;
        if (download_)
            download_->set_label(download_label_);
        if (window_ != nullptr) {
            relayout();
            InvalidateRect(window_, nullptr, FALSE);
        }
    }
}

void WindowsUpdateDialog::show_error_box(const std::string& title, const std::string& message) {
    // The box runs a message loop of its own, so handle_message() can be entered again, for tasks
    // or timers, before this call returns. Keys pressed meanwhile do not pass through
    // handle_key().
    MessageBoxW(window_, platform::widen(message).c_str(), platform::widen(title).c_str(),
                MB_OK | MB_ICONERROR);
}

void WindowsUpdateDialog::show_info_box(const std::string& title, const std::string& message) {
    MessageBoxW(window_, platform::widen(message).c_str(), platform::widen(title).c_str(),
                MB_OK | MB_ICONINFORMATION);
}

void WindowsUpdateDialog::paint() {
    PAINTSTRUCT ps;
    // BeginPaint() and EndPaint() mark the area as painted; without the pair Windows would keep
    // sending WM_PAINT.
    HDC target = BeginPaint(window_, &ps);
    RECT client;
    GetClientRect(window_, &client);
    // Drawn off-screen first, so that a status change does not flicker.
    HDC dc = CreateCompatibleDC(target);
    // Made compatible with the window's context, not with `dc`: a new memory context holds a
    // monochrome bitmap, and the result would be black and white.
    HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);

    const design::Palette& p = colours_;
    BrushHandle background = make_brush(p.background);
    FillRect(dc, &client, background.get());
    // Every rectangle of the layout is in content rows; the scroll offset moves them.
    const auto at = [this](const LayoutRect& r) { return scroller_.shifted(to_rect(r)); };
    // At least one pixel, so that the boxes keep their outline at any scale.
    const int edge = std::max(1, scale_to_dpi(1, dpi_));
    const UINT line = DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS;
    draw_look_text(dc, texts_.title, at(layout_.title), title_font_.get(), p.text, line);
    draw_look_text(dc, texts_.version_heading, at(layout_.version_heading), heading_font_.get(),
                   p.text, line);
    fill_rounded_rect(dc, at(layout_.version_box), layout_.box_radius, p.surface, edge,
                      p.surface_line);
    draw_look_text(dc, texts_.current_line, at(layout_.current_line), version_font_.get(), p.text,
                   line);
    draw_look_text(dc, texts_.available_line, at(layout_.available_line), version_font_.get(),
                   p.text, line);
    // The warning box and the notes are optional parts of the layout. Where notes_box is set,
    // notes_heading has to be set too, since it is read without a check of its own.
    if (layout_.warning_box) {
        fill_rounded_rect(dc, at(*layout_.warning_box), layout_.box_radius, p.danger_soft);
        draw_look_text(dc, texts_.warning_title, at(layout_.warning_title),
                       warning_title_font_.get(), p.danger, line);
        draw_look_text(dc, texts_.warning_text, at(layout_.warning_text), warning_font_.get(),
                       p.text, line);
    }
    if (layout_.notes_box) {
        draw_look_text(dc, texts_.notes_heading, at(*layout_.notes_heading), heading_font_.get(),
                       p.text, line);
        fill_rounded_rect(dc, at(*layout_.notes_box), layout_.box_radius, p.surface, edge,
                          p.surface_line);
    }
    // A failed download reads as an error: the box in the error tint, a heading, the reason.
    fill_rounded_rect(dc, at(layout_.status_box), layout_.box_radius,
                      failed_ ? p.danger_soft : p.surface, failed_ ? 0 : edge, p.surface_line);
    RECT status = at(layout_.status_line);
    const RECT box = at(layout_.status_box);
    status.bottom = box.bottom - scale_to_dpi(4, dpi_);
    // The heading and the text stand in the middle of the box, which is tall enough for a
    // failure's reason over several lines: one short line at its top looked lost.
    const int heading_height =
        failed_ ? line_height(status_heading_font_.get()) + scale_to_dpi(2, dpi_) : 0;
    const int block = heading_height +
                      wrapped_text_height(status_, status_font_.get(), status.right - status.left);
    // Centres the block but never starts above the layout's status line. In a box from 400 to 460,
    // a block of 20 starts at 420; a block of 80 would start at 390, outside the box, so the
    // line's own top is used instead.
    status.top = std::max(status.top, box.top + (box.bottom - box.top - block) / 2);
    if (failed_) {
        RECT heading = status;
        heading.bottom = heading.top + line_height(status_heading_font_.get());
        draw_look_text(dc, texts_.failed_heading, heading, status_heading_font_.get(), p.danger,
                       DT_CENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        // Moves the text below the heading by its height and the small gap that heading_height
        // includes.
        status.top += heading_height;
    }
    // A long failure message wraps inside the box instead of running out of it.
    draw_look_text(dc, status_, status, status_font_.get(), p.text,
                   DT_CENTER | DT_WORDBREAK | DT_END_ELLIPSIS);

    // The context from BeginPaint() is clipped to the invalid area, so after a change of status
    // just that box reaches the screen although everything was drawn.
    BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a context, so the old one goes back
    // first.
    SelectObject(dc, old_bitmap);
    DeleteObject(bitmap);
    DeleteDC(dc);
    EndPaint(window_, &ps);
}

LRESULT WindowsUpdateDialog::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_PAINT:
            paint();
            return 0;
        // Reports the background as erased: paint() covers the whole client area, and erasing
        // first would bring the flicker back.
        case WM_ERASEBKGND:
            return 1;
        case WM_VSCROLL:
        case WM_MOUSEWHEEL:
            if (scroller_.handle(window_, message, wparam)) {
                place_controls();
                InvalidateRect(window_, nullptr, FALSE);
            }
            return 0;
        case WM_DPICHANGED:
            // Dragged to a monitor of another scale: the same window at the new resolution,
            // where Windows suggests it.
            apply_dpi(HIWORD(wparam));
            // Has to come after apply_dpi(), which centres a fitted window again and would undo
            // the suggested position.
            move_to_suggested_place(window_, lparam);
            return 0;
        // A read-only edit control asks for its colours with WM_CTLCOLORSTATIC. The brush is a
        // member because the control goes on using it after this returns; the text background has
        // the same colour, so no patches show behind the letters.
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT: {
            HDC dc = reinterpret_cast<HDC>(wparam);
            SetTextColor(dc, look_colour(colours_.muted));
            SetBkColor(dc, look_colour(colours_.surface));
            return reinterpret_cast<LRESULT>(box_brush_.get());
        }
        case RUN_TASKS:
            // Each task has its own catch, so one that fails does not stop the rest and no
            // exception leaves the window procedure. The batch is already out of the mailbox: if a
            // task closes the dialog, the tasks after it still run.
            for (auto& task : mailbox_->take()) {
                try {
                    task();
                } catch (const std::exception& e) {
                    log::error("Update window task failed: {}", e.what());
                }
            }
            return 0;
        case CLOSE_WINDOW:
        case WM_CLOSE:
            close_dialog();
            return 0;
        case WM_TIMER:
            if (wparam == TOPMOST_TIMER) {
                // A timer repeats until it is killed, and once is enough here.
                KillTimer(window_, TOPMOST_TIMER);
                SetWindowPos(window_, HWND_NOTOPMOST, 0, 0, 0, 0,
                             SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
                return 0;
            }
            break;
        case WM_ACTIVATE:
            // Back in the window, the keyboard goes to the button it last had, or Download.
            if (LOWORD(wparam) != WA_INACTIVE) {
                HWND focus = GetFocus();
                // Focus that is already on a button or in the notes is left alone. Otherwise the
                // first enabled button gets it: with Download disabled and Install enabled, that
                // is Install. Returning 0 keeps DefWindowProcW() from giving the focus to the
                // window itself.
                if (focus == nullptr || focus == window_) {
                    for (RoundedButton* b : {download_.get(), install_.get(), later_.get()})
                        if (b != nullptr && b->enabled()) {
                            SetFocus(b->handle());
                            break;
                        }
                }
                return 0;
            }
            break;
        case WM_DESTROY:
            // Also covers a window destroyed by something other than close_dialog(), so that
            // show_dialog() still ends. Repeating these steps after close_dialog() changes
            // nothing.
            open_ = false;
            mailbox_->close();
            return 0;
        default:
            break;
    }
    // Uses the member, so window_ has to be set before the first message gets here, and those
    // arrive while CreateWindowExW() is still running.
    return DefWindowProcW(window_, message, wparam, lparam);
}

}  // namespace quibex
