/*
 * Runs the UI's share of a frame on an ImGui context of its own, which the methods that touch
 * ImGui make current first because ImGui works on one global context. Canvases are laid out twice
 * a frame: before pointer samples are processed, so hits are tested against up-to-date rectangles,
 * and again while drawing, after updates may have moved things. Keys, text and wheel steps gather
 * in the context's io between frames and are used by the next NewFrame. The font generation seen
 * last tells the back end when the atlas has to be uploaded again.
 */
#include "platform/ui/UiSystem.h"

#include "platform/core/Log.h"
#include "platform/core/Time.h"
#include "platform/render/Screen.h"
#include "platform/ui/Animator.h"
#include "platform/ui/CanvasRenderer.h"
#include "platform/ui/CanvasTree.h"
#include "platform/ui/EventSystem.h"
#include "platform/ui/FontLibrary.h"
#include "platform/ui/RegisterUiTypes.h"
#include "platform/ui/WorldCanvasSurface.h"

#include <imgui.h>

#include <algorithm>
#include <cfloat>
#include <string>

namespace engine {
namespace {
UiSystem* g_current = nullptr;
}

UiSystem* UiSystem::Current() { return g_current; }

UiSystem::UiSystem() {
    RegisterUiTypes();
    FontLibrary& fonts = FontLibrary::Instance();
    fontGeneration_ = fonts.generation();
    ImGuiContext* previous = ImGui::GetCurrentContext();
    // ImGui does not own an atlas that is passed in, so destroying this context later leaves the
    // font library's atlas alive.
    context_ = ImGui::CreateContext(fonts.atlas());
    ImGui::SetCurrentContext(context_);
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr; // no imgui.ini next to the program
    io.LogFilename = nullptr;
    // Draw lists split past 65536 vertices the same way headless and in GL.
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // The two arrays pair up by position, so a key added to one needs the same place in the other.
    // KeyMap then holds the index into io.KeysDown that SubmitKey writes: Key::Tab is 1, so
    // KeyMap[ImGuiKey_Tab] becomes 1.
    const int keys[] = {ImGuiKey_Tab,      ImGuiKey_LeftArrow, ImGuiKey_RightArrow, ImGuiKey_UpArrow, ImGuiKey_DownArrow,
                        ImGuiKey_PageUp,   ImGuiKey_PageDown,  ImGuiKey_Home,       ImGuiKey_End,     ImGuiKey_Insert,
                        ImGuiKey_Delete,   ImGuiKey_Backspace, ImGuiKey_Space,      ImGuiKey_Enter,   ImGuiKey_Escape,
                        ImGuiKey_A,        ImGuiKey_C,         ImGuiKey_V,          ImGuiKey_X,       ImGuiKey_Y,
                        ImGuiKey_Z};
    const Key ours[] = {Key::Tab,    Key::Left,      Key::Right,  Key::Up,    Key::Down,  Key::PageUp,   Key::PageDown,
                        Key::Home,   Key::End,       Key::Insert, Key::Delete, Key::Backspace, Key::Space, Key::Enter,
                        Key::Escape, Key::A,         Key::C,      Key::V,     Key::X,     Key::Y,        Key::Z};
    for (std::size_t i = 0; i < std::size(keys); ++i) io.KeyMap[keys[i]] = static_cast<int>(ours[i]);
    ImGui::StyleColorsDark();
    // The shared data belongs to the current context, so the list can only be made while this one
    // is current.
    worldList_ = std::make_unique<ImDrawList>(ImGui::GetDrawListSharedData());
    if (previous) ImGui::SetCurrentContext(previous);
    EventSystem::ResetPointerInput();
    g_current = this;
}

UiSystem::~UiSystem() {
    MakeCurrent();
    backend_.reset(); // its shutdown needs this context current
    // The list points into the context's shared data and has to go before the context does.
    worldList_.reset();
    EventSystem::ResetPointerInput();
    ImGui::DestroyContext(context_);
    if (g_current == this) g_current = nullptr;
}

void UiSystem::MakeCurrent() const {
    if (ImGui::GetCurrentContext() != context_) ImGui::SetCurrentContext(context_);
}

void UiSystem::SetBackend(std::unique_ptr<UiRenderBackend> backend) {
    MakeCurrent();
    backend_ = std::move(backend);
    fontGeneration_ = 0; // a new back end uploads the atlas
}

ImDrawData* UiSystem::drawData() const {
    MakeCurrent();
    return framed_ ? ImGui::GetDrawData() : nullptr;
}

void UiSystem::OnFrameBegin() {
    MakeCurrent();
    // The overlay keeps the mouse it is over (as of the last frame drawn).
    EventSystem::SetMouseCaptured(framed_ && DeveloperOverlay::IsVisible() && ImGui::GetIO().WantCaptureMouse);
    CanvasTree::Layout(Screen::width(), Screen::height());
    if (EventSystem* es = EventSystem::Current()) {
        es->ProcessPending();
    } else {
        // Samples nobody can take are dropped, so an event system enabled later does not start
        // with old presses.
        EventSystem::ClearPendingPointers();
    }
}

void UiSystem::OnAfterUpdate() {
    const auto& animators = Animator::Enabled();
    // Index walk: an animated property may switch objects (and animators) off.
    for (std::size_t i = 0; i < animators.size(); ++i) {
        Animator* a = animators[i];
        a->Advance(a->unscaledTime ? Time::unscaledDeltaTime() : Time::deltaTime());
    }
}

void UiSystem::OnRender() {
    MakeCurrent();
    FontLibrary& fonts = FontLibrary::Instance();
    // Fonts have to be ready before NewFrame: ImGui needs a built atlas there and locks it until
    // the frame ends.
    fonts.BuildPending();
    const bool atlasChanged = fonts.generation() != fontGeneration_;
    fontGeneration_ = fonts.generation();
    if (backend_) backend_->BeginFrame(atlasChanged);

    const int width = Screen::width(), height = Screen::height();
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(width), static_cast<float>(height));
    io.DisplayFramebufferScale = ImVec2(1.0f, 1.0f);
    // ImGui asserts on a zero time step after its first frame, so a step of 0 is passed on as
    // 0.0001 s.
    io.DeltaTime = std::max(Time::unscaledDeltaTime(), 1e-4f);
    if (EventSystem::HasMouse()) {
        const Vector2 m = EventSystem::LastMousePosition();
        // ImGui measures y from the top, the event system from the bottom: at height 720, a y of
        // 700 becomes 20.
        io.MousePos = ImVec2(m.x, static_cast<float>(height) - m.y);
        io.MouseDown[0] = EventSystem::LastMousePressed();
    } else {
        io.MousePos = ImVec2(-FLT_MAX, -FLT_MAX);
        io.MouseDown[0] = false;
    }
    ImGui::NewFrame();

    CanvasTree::Layout(width, height);
    // The background list lies beneath ImGui's windows, which puts the developer overlay over the
    // canvases.
    CanvasRenderer renderer(ImGui::GetBackgroundDrawList(), static_cast<float>(height), backend_.get());
    // Cleared first because the draw commands below are added up with +=.
    stats_ = FrameStats();
    stats_.graphics = CanvasTree::Draw(renderer);
    stats_.canvases = static_cast<int>(CanvasTree::batches().size());
    stats_.worldCanvases = static_cast<int>(CanvasTree::worldCanvases().size());
    if (DeveloperOverlay::IsVisible()) overlay_.Draw();

    ImGui::Render();
    framed_ = true;
    ImDrawData* data = ImGui::GetDrawData();
    stats_.vertices = data->TotalVtxCount;
    for (int i = 0; i < data->CmdListsCount; ++i) stats_.drawCommands += data->CmdLists[i]->CmdBuffer.Size;
    if (backend_) backend_->Render(data);
    io.MouseWheel = 0.0f;
}

void UiSystem::OnSceneUnloading() { overlay_.Inspect(nullptr); }

void UiSystem::DrawWorldCanvas(Canvas& canvas, WorldCanvasSurface& surface) {
    MakeCurrent();
    surface.Build(canvas, *worldList_);
}

void UiSystem::SubmitKey(Key key, bool down) {
    const int k = static_cast<int>(key);
    if (k < 0 || k >= static_cast<int>(Key::Count)) return;
    // Toggles on the press alone: a repeated down event while F1 is held finds keysDown_ still
    // set. The test therefore has to come before the next line stores the new state.
    if (key == Key::F1 && down && !keysDown_[k]) DeveloperOverlay::Toggle();
    keysDown_[k] = down;
    MakeCurrent();
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[k] = down;
    io.KeyCtrl = keysDown_[static_cast<int>(Key::Ctrl)];
    io.KeyShift = keysDown_[static_cast<int>(Key::Shift)];
    io.KeyAlt = keysDown_[static_cast<int>(Key::Alt)];
}

void UiSystem::SubmitText(std::string_view utf8) {
    MakeCurrent();
    // ImGui reads up to a terminating zero, which a string_view need not have, hence the copy.
    std::string s(utf8);
    ImGui::GetIO().AddInputCharactersUTF8(s.c_str());
}

void UiSystem::SubmitMouseWheel(float steps) {
    MakeCurrent();
    ImGui::GetIO().MouseWheel += steps;
}

} // namespace engine
