/*
 * Runs the sign-in window with plain Win32 controls on the calling thread until it closes. Input
 * goes from the window to the ClassicAuthModel as presses, typed text and ticks; the model reports
 * changes through RenderPoster, which turns them into a RENDER message. render() then takes a
 * snapshot of the model's screen, and layout() matches controls, labels, positions and enabled
 * states to it. The window keeps the keyboard focus on a usable place through these changes. It
 * must be created before the model is connected, so that the poster has a window to post to.
 */
#include "gui/win32/classic_auth_window_win32.h"

#include <windows.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "gui/win32/dark_frame.h"
#include "gui/win32/gdi_look.h"
#include "gui/win32/link_button.h"
#include "gui/win32/rounded_button.h"
#include "gui/win32/window_class.h"
#include "gui/win32/window_dpi.h"
#include "gui/win32/window_fitting.h"
#include "gui/win32/window_geometry.h"
#include "gui/win32/window_icons.h"
#include "image/windows/icon_handle.h"
#include "logging/log.h"
#include "platform/windows/wide_text.h"
#include "ui/auth/auth_window_api.h"
#include "ui/auth/classic_auth_layout.h"
#include "ui/auth/classic_auth_model.h"
#include "ui/design/design_values.h"

namespace quibex {

namespace {

constexpr wchar_t AUTH_WINDOW_CLASS[] = L"QuibexClassicAuthWindow";
constexpr UINT RENDER = WM_APP + 1;
constexpr UINT_PTR TICK_TIMER = 1;
// Tells the edit control's notifications apart in WM_COMMAND.
constexpr int FIELD_ID = 100;

// Model changes come from network threads; they reach the window as a message, and are
// dropped once the window is gone (the model outlives it).
struct RenderPoster {
    std::mutex mutex;
    HWND window = nullptr;

    // Callable from any thread. The lock is shared with close(), so once close() has returned no
    // message goes to the old handle. PostMessageW does not wait for the window, so the lock is
    // held only briefly. Posting also defers the rendering when the change comes from a press on
    // the window's own thread: the control whose command is running is not destroyed under it.
    void post() {
        std::lock_guard lock(mutex);
        if (window != nullptr)
            PostMessageW(window, RENDER, 0, 0);
    }
    void close() {
        std::lock_guard lock(mutex);
        window = nullptr;
    }
};

// The window, its field and its controls, used from one thread; only the poster is shared with
// others. Call create() once, then run().
class ClassicAuthWindowWin32 {
  public:
    explicit ClassicAuthWindowWin32(ClassicAuthModel& model)
        : model_(model), poster_(std::make_shared<RenderPoster>()) {}

    ~ClassicAuthWindowWin32() {
        // The model's callback keeps the poster alive beyond this object, so it is cut off first.
        // The controls go next, while their parent still exists, and the windows go before the
        // fonts and the brush they use, which are members and end after this body.
        poster_->close();
        controls_.clear();
        if (window_ != nullptr && IsWindow(window_)) {
            SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    std::shared_ptr<RenderPoster> poster() const { return poster_; }

    void create() {
        register_window_class_once(
            AUTH_WINDOW_CLASS,
            owner_window_procedure<ClassicAuthWindowWin32, &ClassicAuthWindowWin32::window_,
                                   &ClassicAuthWindowWin32::handle_message>,
            "the sign-in window");
        // Kept as a member because the edit control is handed this same brush each time it asks
        // for its colours.
        box_brush_ = make_brush(colours_.field);
        // Created without a size: the size follows from the resolution of the monitor it is
        // on, which it has only once it exists.
        window_ =
            CreateWindowExW(0, AUTH_WINDOW_CLASS, platform::widen(model_.window_title()).c_str(),
                            FIXED_WINDOW_STYLE, CW_USEDEFAULT, CW_USEDEFAULT, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
        if (window_ == nullptr)
            throw std::runtime_error("CreateWindowExW failed for the sign-in window (error " +
                                     std::to_string(GetLastError()) + ")");
        match_frame_to_palette(window_);
        {
            // From here changes of the model can reach the window.
            std::lock_guard lock(poster_->mutex);
            poster_->window = window_;
        }
        // No border of its own: the window draws the rounded box around it.
        field_ = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, 0,
                                 0, window_, reinterpret_cast<HMENU>(FIELD_ID),
                                 GetModuleHandleW(nullptr), nullptr);
        // On this first call there are no controls, no fitted size and no screen yet, so it only
        // makes the fonts and icons and sets the field's font.
        apply_dpi(window_dpi(window_));

        // The client area takes the model's size, centred on the work area; on a work area too
        // small for it, it shrinks and scrolls.
        fit_to_monitor();
        RECT client{};
        GetClientRect(window_, &client);
        log::info("Classic sign-in window client area: {}x{} (dpi {})", client.right, client.bottom,
                  dpi_);
    }

    // Fonts, icon and size at `dpi`: at the start and whenever the window reaches a monitor of
    // another scale. The controls get the new fonts before the old ones go.
    void apply_dpi(int dpi) {
        dpi_ = dpi;
        title_font_ = make_look_font(design::TITLE, dpi);
        brand_font_ = make_look_font(design::BODY_STRONG, dpi);
        message_font_ = make_look_font(design::BODY, dpi);
        // The label, field and button fonts are in use by child windows, so the old ones are held
        // until the function returns, after the children have been given the new ones. The other
        // fonts are used only by this window's own measuring and painting and can be replaced at
        // once.
        FontHandle old_label = std::exchange(label_font_, make_look_font(design::LABEL, dpi));
        line_font_ = make_look_font(design::SMALL, dpi);
        FontHandle old_field = std::exchange(field_font_, make_look_font(design::BODY, dpi));
        FontHandle old_button = std::exchange(button_font_, make_look_font(design::BUTTON, dpi));
        if (field_ != nullptr)
            SendMessageW(field_, WM_SETFONT, reinterpret_cast<WPARAM>(field_font_.get()), TRUE);
        for (auto& c : controls_) {
            RECT rect{};
            GetWindowRect(c.handle(), &rect);
            // GetWindowRect answers in screen coordinates, but place() needs those of the parent.
            // The RECT is converted as its two corner points.
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
            if (c.button)
                c.button->place(rect, button_font_.get());
            else
                c.link_button->place(rect, label_font_.get());
        }
        set_window_icons(window_, dpi);
        icon_.reset(load_idle_icon(px(28)));
        // False only during create(), which fits the window itself right afterwards.
        if (fitted_)
            fit_to_monitor();
        // The name is empty until the first render; before that there is nothing to lay out.
        // Afterwards the texts must be measured again, since their sizes change with the fonts.
        if (!screen_.name.empty())
            layout(screen_, false);
        InvalidateRect(window_, nullptr, FALSE);
    }

    void run() {
        // Filled before it is shown, so it does not appear empty. The model may already be closed
        // by now; then open_ is false and the window is never shown.
        render();
        if (!open_)
            return;
        ShowWindow(window_, SW_SHOW);
        UpdateWindow(window_);
        BringWindowToTop(window_);
        SetForegroundWindow(window_);
        // The first render set the focus while the window was still hidden; it is set again now
        // that the window is in front.
        apply_focus();
        SetTimer(window_, TICK_TIMER, 1000, nullptr);
        MSG message;
        // open_ is tested before waiting, so a close during the last message ends the loop.
        // GetMessageW gives 0 for WM_QUIT and -1 for an error, and both end it too.
        while (open_ && GetMessageW(&message, nullptr, 0, 0) > 0) {
            if (handle_key(message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        open_ = false;
    }

  private:
    // One button of the screen and the window that stands for it. Exactly one of the two pointers
    // is set once rebuild_controls() has filled the entry; handle() and enabled() must not be
    // called before that, as they would follow a null pointer.
    struct Control {
        std::string id;
        std::string label;
        bool link = false;
        bool primary = false;
        std::unique_ptr<RoundedButton> button;
        std::unique_ptr<LinkButton> link_button;
        HWND handle() const { return button ? button->handle() : link_button->handle(); }
        bool enabled() const { return button ? button->enabled() : link_button->enabled(); }
    };

    int px(int logical) const { return scale_to_dpi(logical, dpi_); }

    // Sizes the window for the monitor it is on. Also called again on a change of resolution, when
    // dpi_ must already hold the new value.
    void fit_to_monitor() {
        const int width = px(ClassicAuthModel::WIDTH);
        const int height = px(ClassicAuthModel::HEIGHT);
        const RECT frame = frame_for_client(width, height, FIXED_WINDOW_STYLE, dpi_);
        MONITORINFO monitor{};
        monitor.cbSize = sizeof monitor;
        // The whole primary screen, used only if the monitor cannot be asked; otherwise its work
        // area, which leaves out the taskbar.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (GetMonitorInfoW(MonitorFromWindow(window_, MONITOR_DEFAULTTONEAREST), &monitor))
            area = monitor.rcWork;
        // The client area is centred, then the frame's offset is added to get the outer corner.
        // With a work area from 0 to 1920 and a width of 400, the client area starts at 760; a
        // frame.left of -8 puts the window at 752.
        const POINT centred{area.left + (area.right - area.left - width) / 2 + frame.left,
                            area.top + (area.bottom - area.top - height) / 2 + frame.top};
        fit_window_to_work_area(window_, width, height, dpi_, centred, scroller_);
        fitted_ = true;
    }

    // Layout coordinates ignore scrolling; this turns them into the client coordinates where
    // things appear now.
    RECT shown(const LayoutRect& r) const { return scroller_.shifted(to_rect(r)); }

    // The field's text in the narrow encoding the model takes, or an empty string if there is no
    // field. The buffer has room for the terminator, which is cut off again before the conversion.
    std::string typed() const {
        if (field_ == nullptr)
            return {};
        const int length = GetWindowTextLengthW(field_);
        std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
        GetWindowTextW(field_, text.data(), length + 1);
        text.resize(static_cast<std::size_t>(length));
        return platform::narrow(text);
    }

    bool owns(HWND target) const {
        return target == window_ || (target != nullptr && IsChild(window_, target));
    }

    // Null for the edit field, for the window itself and for focus elsewhere, which is how the
    // callers tell a button or link from everything else.
    const Control* control_of(HWND target) const {
        for (const auto& c : controls_)
            if (c.handle() == target)
                return &c;
        return nullptr;
    }

    // Return, Escape and Tab for the whole window, before the focused control sees them:
    // buttons and links act on Return themselves, everything else sends it to the model.
    bool handle_key(const MSG& message) {
        // The loop receives messages for other windows of this thread too; these pass untouched.
        if (!owns(message.hwnd))
            return false;
        const bool repeat = (message.lParam & (1L << 30)) != 0;
        if (message.message == WM_CHAR &&
            (message.wParam == L'\r' || message.wParam == 27 || message.wParam == L'\t'))
            return true;  // the edit control would beep at them
        if (message.message != WM_KEYDOWN)
            return false;
        switch (message.wParam) {
            case VK_ESCAPE:
                if (!repeat)
                    model_.press_escape();
                return true;
            case VK_RETURN:
                // Left to the control, whose own key handling runs its command.
                if (control_of(GetFocus()) != nullptr)
                    return false;
                if (!repeat)
                    model_.press_return(typed());
                return true;
            case VK_TAB:
                // Controls move the focus on Tab themselves; this branch serves the field and the
                // window.
                if (control_of(GetFocus()) != nullptr)
                    return false;
                // With the focus on the window itself there is no control to start from, so the
                // search is given none.
                if (HWND next =
                        GetNextDlgTabItem(window_, GetFocus() == window_ ? nullptr : GetFocus(),
                                          (GetKeyState(VK_SHIFT) & 0x8000) != 0))
                    focus(next);
                return true;
            default:
                return false;
        }
    }

    void focus(HWND target) {
        // Remembered even if the window is inactive, so that WM_ACTIVATE later returns the
        // keyboard to this place.
        saved_focus_ = target;
        SetFocus(target);
        // A control scrolled out of view comes back into it.
        RECT rect{};
        if (target != window_ && GetWindowRect(target, &rect)) {
            MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&rect), 2);
            // The rectangle is where the control appears now; adding the scroll offset gives its
            // place in the whole content. A control shown at 40 with an offset of 100 stands at
            // 140, and at 96 dpi it is revealed from 132, with a margin of 8.
            const int top = rect.top + scroller_.offset();
            const int bottom = rect.bottom + scroller_.offset();
            // After scrolling, the child windows and stored rectangles are out of date until
            // layout() runs again.
            if (scroller_.reveal(window_, top - px(8), bottom + px(8)))
                layout(screen_, false);
        }
    }

    // Where the keyboard goes on a new screen: the field on "email", the primary button where
    // there is one, the window itself on "waiting" so that Return there does nothing.
    void apply_focus() {
        if (screen_.address_field && field_ != nullptr && IsWindowEnabled(field_)) {
            focus(field_);
            // Selects the whole address, so that typing replaces it.
            SendMessageW(field_, EM_SETSEL, 0, -1);
            return;
        }
        if (screen_.name != "waiting")
            for (const auto& c : controls_)
                if (c.primary && c.enabled()) {
                    focus(c.handle());
                    return;
                }
        // Reached when no enabled primary button exists, or on "waiting". With the window focused,
        // Return goes to the model and not to a control.
        focus(window_);
    }

    void render() {
        // One snapshot serves the whole pass, so texts, buttons and states belong together even if
        // the model changes meanwhile.
        const ClassicAuthScreen s = model_.screen();
        if (s.closed) {
            close();
            return;
        }
        // Compared before screen_ is replaced below. A screen counts as new by its name alone;
        // other differences are applied in place.
        const bool new_screen = s.name != screen_.name;
        const std::string title = model_.window_title();
        if (title != window_title_) {
            window_title_ = title;
            SetWindowTextW(window_, platform::widen(title).c_str());
        }
        // Stored before any focus change, because focus() may scroll and then lays out screen_.
        screen_ = s;
        if (field_ != nullptr) {
            ShowWindow(field_, s.address_field ? SW_SHOW : SW_HIDE);
            // Written only when the screen changes; an update in place must not overwrite what the
            // user is typing.
            if (new_screen)
                SetWindowTextW(field_, platform::widen(s.address).c_str());
            // The field follows the first button: while that one is disabled the address cannot be
            // edited either. A screen without buttons leaves it enabled.
            const bool field_enabled = s.buttons.empty() || s.buttons.front().enabled;
            const bool had_focus = GetFocus() == field_;
            EnableWindow(field_, field_enabled ? TRUE : FALSE);
            if (had_focus && !field_enabled)
                focus(window_);  // a disabled control leaves no one with the keyboard
            else if (field_enabled && s.address_field && !new_screen && GetFocus() == window_)
                focus(field_);
        }
        // Comes before apply_focus(), which looks for a primary button among the controls made
        // here.
        layout(s, new_screen);
        if (new_screen)
            apply_focus();
        InvalidateRect(window_, nullptr, FALSE);
    }

    void rebuild_controls(const ClassicAuthScreen& s) {
        // Asked before the controls are destroyed, since their handles are needed for the answer.
        const bool had_focus = control_of(GetFocus()) != nullptr;
        controls_.clear();
        controls_.resize(s.buttons.size());
        // Made in the order they stand: Tab follows the order the controls were made in.
        for (const std::size_t i : visual_button_order(s)) {
            const auto& b = s.buttons[i];
            Control& c = controls_[i];
            c.id = b.id;
            c.label = b.label;
            c.link = b.link;
            c.primary = b.primary;
            // Holds its own copy of the id, independent of the snapshot and of the controls_
            // vector. The address is read at the moment of the press.
            auto command = [this, id = b.id] { model_.press(id, typed()); };
            if (b.link)
                c.link_button = std::make_unique<LinkButton>(window_, RECT{}, b.label,
                                                             label_font_.get(), command);
            else
                c.button = std::make_unique<RoundedButton>(
                    window_, RECT{}, b.label,
                    b.primary ? design::ButtonRole::primary : design::ButtonRole::secondary,
                    button_font_.get(), command);
        }
        // The focused control was destroyed, so the window holds the keyboard until the caller
        // picks a better place.
        if (had_focus)
            focus(window_);
    }

    // Whether the existing windows can stay. Labels and enabled states are left out on purpose,
    // since layout() changes these without making a new control.
    bool same_controls(const ClassicAuthScreen& s) const {
        if (s.buttons.size() != controls_.size())
            return false;
        for (std::size_t i = 0; i < controls_.size(); ++i)
            if (controls_[i].id != s.buttons[i].id || controls_[i].link != s.buttons[i].link ||
                controls_[i].primary != s.buttons[i].primary)
                return false;
        return true;
    }

    // The handle stays owned by the member and is valid until the next apply_dpi() replaces it.
    HFONT font_of(ClassicAuthFont font) const {
        switch (font) {
            case ClassicAuthFont::brand:
                return brand_font_.get();
            case ClassicAuthFont::title:
                return title_font_.get();
            case ClassicAuthFont::message:
                return message_font_.get();
            case ClassicAuthFont::label:
                return label_font_.get();
            case ClassicAuthFont::line:
                return line_font_.get();
        }
        return line_font_.get();
    }

    // Text measured as DrawTextW will draw it.
    ClassicAuthMeasure measure() const {
        // The functions refer to this window and look up the fonts when called, so the result must
        // not outlive it; layout() uses it at once.
        ClassicAuthMeasure m;
        m.wrapped_height = [this](const std::string& text, ClassicAuthFont font, int width) {
            HDC screen = GetDC(nullptr);
            HGDIOBJ old = SelectObject(screen, font_of(font));
            RECT rect{0, 0, width, 0};
            const std::wstring wide = platform::widen(text);
            // DT_CALCRECT only computes the rectangle and draws nothing. It breaks lines at words
            // as paint() does, so that the height reserved fits the lines drawn.
            DrawTextW(screen, wide.c_str(), static_cast<int>(wide.size()), &rect,
                      DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
            SelectObject(screen, old);
            ReleaseDC(nullptr, screen);
            return static_cast<int>(rect.bottom - rect.top);
        };
        m.line_height = [this](ClassicAuthFont font) { return line_height(font_of(font)); };
        m.text_width = [this](const std::string& text, ClassicAuthFont font) {
            return text_width(font_of(font), text);
        };
        m.field_line_height = line_height(field_font_.get());
        return m;
    }

    // Brings the controls in line with `s` and recomputes positions. Also run after scrolling and
    // a change of resolution, with screen_ and new_screen false. When the controls are rebuilt or
    // kept, their number equals that of the buttons, which the loops below rely on.
    void layout(const ClassicAuthScreen& s, bool new_screen) {
        const bool rebuilt_in_place = !new_screen && !same_controls(s);
        if (new_screen || rebuilt_in_place)
            rebuild_controls(s);
        // A label that changes in place ("Sending...") keeps its control and the keyboard.
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            Control& c = controls_[i];
            c.label = s.buttons[i].label;
            if (c.button)
                c.button->set_label(c.label);
            else
                c.link_button->set_label(c.label);
        }
        const std::string& title = window_title_;
        // Passes the part of the title before the first " - ": "A - B" gives "A". Without a
        // separator find() returns npos and the whole title is used.
        const ClassicAuthLayout layout =
            layout_classic_auth(s, title.substr(0, title.find(" - ")), measure(), dpi_, colours_);
        // The texts stay in layout coordinates and are shifted when painted, whereas the icon and
        // the field box are stored already shifted. After a scroll these two are right only once
        // layout() has run.
        texts_ = layout.texts;
        icon_rect_ = shown(layout.icon);
        field_box_ = layout.field ? shown(layout.field_box) : RECT{};
        field_radius_ = layout.field_radius;
        if (layout.field && field_ != nullptr) {
            const RECT edit = shown(layout.field_edit);
            MoveWindow(field_, edit.left, edit.top, edit.right - edit.left, edit.bottom - edit.top,
                       TRUE);
        }
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            const RECT r = shown(layout.buttons[i]);
            MoveWindow(controls_[i].handle(), r.left, r.top, r.right - r.left, r.bottom - r.top,
                       TRUE);
        }
        // The expired link's new primary button takes the keyboard, as on the web page.
        if (rebuilt_in_place)
            for (const auto& c : controls_)
                if (c.primary && s.buttons.size() == controls_.size())
                    focus(c.handle());
        for (std::size_t i = 0; i < controls_.size(); ++i) {
            Control& c = controls_[i];
            const bool enabled = s.buttons[i].enabled;
            if (enabled == c.enabled())
                continue;
            // Remembered because changing the enabled state can itself move the focus.
            HWND before = GetFocus();
            if (c.button)
                c.button->set_enabled(enabled);
            else
                c.link_button->set_enabled(enabled);
            // Enabling the primary button gives it the keyboard, as in the update window;
            // never on the field's screen or while the link is on its way.
            const bool takes_focus =
                enabled && c.primary && !s.address_field && s.name != "waiting";
            // Three cases: the newly enabled primary button takes the keyboard; a focus that moved
            // by itself goes back to where it was if that can still hold it, else to the window; a
            // disabled control that still has the focus gives it up to the window.
            if (takes_focus)
                focus(c.handle());
            else if (GetFocus() != before)
                focus(before != nullptr && IsWindowEnabled(before) ? before : window_);
            else if (!enabled && before == c.handle())
                focus(window_);
        }
    }

    void close() {
        if (!open_)
            return;
        // Cleared first, since DestroyWindow sends WM_DESTROY back into this object and a second
        // close() must find nothing to do.
        open_ = false;
        poster_->close();
        KillTimer(window_, TICK_TIMER);
        // The controls end while their parent window still exists.
        controls_.clear();
        if (IsWindow(window_))
            DestroyWindow(window_);
        // Wakes the loop in run(): if the close came in a sent message, GetMessageW is still
        // waiting inside and would not see that open_ has changed.
        PostThreadMessageW(GetCurrentThreadId(), WM_NULL, 0, 0);
    }

    void paint() {
        PAINTSTRUCT ps;
        HDC target = BeginPaint(window_, &ps);
        RECT client;
        GetClientRect(window_, &client);
        HDC dc = CreateCompatibleDC(target);
        HBITMAP bitmap = CreateCompatibleBitmap(target, client.right, client.bottom);
        HGDIOBJ old_bitmap = SelectObject(dc, bitmap);

        BrushHandle background = make_brush(colours_.background);
        FillRect(dc, &client, background.get());
        if (icon_)
            DrawIconEx(dc, icon_rect_.left, icon_rect_.top, icon_.get(),
                       icon_rect_.right - icon_rect_.left, icon_rect_.bottom - icon_rect_.top, 0,
                       nullptr, DI_NORMAL);
        // Texts and the field's box are drawn here; the edit field, buttons and links are child
        // windows that paint themselves.
        for (const ClassicAuthText& t : texts_)
            draw_look_text(dc, t.text, shown(t.rect), font_of(t.font), t.colour,
                           DT_LEFT | DT_WORDBREAK);
        if (screen_.address_field) {
            // The field's box: its edge, in the focus colour and thicker while it has the
            // keyboard.
            // A refused address keeps a red edge, focused or not, until the next try.
            const bool focused = GetFocus() == field_;
            const bool refused = !screen_.error.empty();
            // The thin edge is at least one pixel, whatever the scale.
            const int edge = focused ? px(design::FOCUS_WIDTH) : std::max(1, px(1));
            // Refusal decides the colour before focus does, but the width above follows focus
            // alone: a refused field with the keyboard has a thick red edge.
            const std::uint32_t colour = refused   ? colours_.danger
                                         : focused ? colours_.focus
                                                   : colours_.field_line;
            fill_rounded_rect(dc, field_box_, field_radius_, colours_.field, edge, colour);
        }

        BitBlt(target, 0, 0, client.right, client.bottom, dc, 0, 0, SRCCOPY);
        SelectObject(dc, old_bitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        EndPaint(window_, &ps);
    }

    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case WM_PAINT:
                paint();
                return 0;
            case WM_ERASEBKGND:
                // Nothing to erase, as paint() covers the whole client area from its bitmap.
                return 1;
            case WM_VSCROLL:
            case WM_MOUSEWHEEL:
                if (scroller_.handle(window_, message, wparam)) {
                    // Scrolling changes only the offset; the layout pass moves the children and
                    // stored rectangles to match.
                    layout(screen_, false);
                    InvalidateRect(window_, nullptr, FALSE);
                }
                return 0;
            case WM_DPICHANGED:
                // Dragged to a monitor of another scale: the same window at the new resolution,
                // where Windows suggests it.
                apply_dpi(HIWORD(wparam));
                // After apply_dpi(), which centres the window on its monitor: the place Windows
                // suggests must have the last word, or the window would jump away during the drag.
                move_to_suggested_place(window_, lparam);
                return 0;
            case WM_CTLCOLOREDIT:
            case WM_CTLCOLORSTATIC: {
                // A disabled edit control asks for the static colours.
                HDC dc = reinterpret_cast<HDC>(wparam);
                SetTextColor(
                    dc, look_colour(message == WM_CTLCOLOREDIT ? colours_.text : colours_.muted));
                SetBkColor(dc, look_colour(colours_.field));
                // The brush fills the control's background. It stays owned by this window, so the
                // control does not free it.
                return reinterpret_cast<LRESULT>(box_brush_.get());
            }
            case WM_COMMAND:
                if (LOWORD(wparam) == FIELD_ID &&
                    (HIWORD(wparam) == EN_SETFOCUS || HIWORD(wparam) == EN_KILLFOCUS)) {
                    // The edge of the box changes its colour and width with the focus, and the box
                    // belongs to this window and not to the edit control.
                    InvalidateRect(window_, &field_box_, FALSE);
                    return 0;
                }
                break;
            case RENDER:
                // Keeps an exception from passing through the window procedure; the window stays
                // open and the next change renders again.
                try {
                    render();
                } catch (const std::exception& e) {
                    log::error("Sign-in window update failed: {}", e.what());
                }
                return 0;
            case WM_TIMER:
                if (wparam == TICK_TIMER) {
                    // Once a second, the model gets its chance to act on the passing of time.
                    model_.tick();
                    return 0;
                }
                break;
            case WM_ACTIVATE:
                // Back in the window, the keyboard returns to where it was.
                if (LOWORD(wparam) == WA_INACTIVE) {
                    // Focus outside this window is not recorded; the last known place within it is
                    // kept.
                    if (HWND f = GetFocus(); owns(f))
                        saved_focus_ = f;
                } else {
                    // The saved control may have been rebuilt or destroyed while the window was
                    // inactive, so its handle is tested first.
                    SetFocus(saved_focus_ != nullptr && IsWindow(saved_focus_) ? saved_focus_
                                                                               : window_);
                }
                // Ends here because DefWindowProcW would set the focus to the window itself and
                // undo the choice above.
                return 0;
            case WM_CLOSE:
                // Closed by its frame: the api abandons what runs.
                model_.window_closed();
                close();
                return 0;
            case WM_DESTROY:
                // Also covers a window destroyed by another way than close(); the loop ends and
                // later changes are dropped.
                open_ = false;
                poster_->close();
                return 0;
            default:
                break;
        }
        return DefWindowProcW(window_, message, wparam, lparam);
    }

    ClassicAuthModel& model_;
    const design::Palette& colours_ = window_palette();
    // Shared with the callback given to the model, which lives longer than the window.
    std::shared_ptr<RenderPoster> poster_;
    VerticalScroller scroller_;
    bool fitted_ = false;
    HWND window_ = nullptr;
    HWND field_ = nullptr;
    // Where the keyboard was last put or seen in this window. The handle may be stale, so it is
    // checked before use.
    HWND saved_focus_ = nullptr;
    IconHandle icon_;
    // 96 dpi is the unscaled resolution; create() replaces it with that of the actual monitor.
    int dpi_ = 96;
    bool open_ = true;
    ClassicAuthScreen screen_;
    std::string window_title_;
    std::vector<Control> controls_;
    std::vector<ClassicAuthText> texts_;
    int field_radius_ = 8;
    RECT icon_rect_{};
    RECT field_box_{};
    FontHandle title_font_, brand_font_, message_font_, label_font_, line_font_, field_font_,
        button_font_;
    BrushHandle box_brush_;
};

}  // namespace

// Blocks until the window closes and returns the api's exit code.
int run_win32_classic_auth_window(AuthWindowApi::Options options) {
    // Network threads may still report to the model while the process ends (it does not wait
    // for them), so the model is never freed; the window only lives for this call.
    auto* model = new ClassicAuthModel();
    auto api = std::make_shared<AuthWindowApi>(options);

    // Declared after the api and therefore destroyed before this function's own hold on it ends.
    ClassicAuthWindowWin32 window(*model);
    window.create();
    // The callback owns a share of the poster and no pointer to the window, so a late report finds
    // an emptied poster. Changes made before run() starts are not lost: run() renders the current
    // screen first.
    model->connect(api.get(), [poster = window.poster()] { poster->post(); });
    api->attach(model);
    // The classic window has no page to load: it is ready at once and gets its texts.
    api->ready();
    window.run();
    return api->exit_code();
}

}  // namespace quibex
