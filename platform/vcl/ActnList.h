// Actions: commands with a caption, state and handler that controls take over through an
// action link, collected in action lists.
#pragma once

#include <functional>
#include <vector>

#include "platform/rtl/Classes.h"

class TActionLink;
class TCustomActionList;
class TCustomImageList;

class TBasicAction : public TComponent {
 public:
  explicit TBasicAction(TComponent* AOwner) : TComponent(AOwner) {}
  ~TBasicAction() override;
  AnsiString ClassName() const override { return "TBasicAction"; }
  // Runs OnExecute; false when there is none.
  virtual bool Execute();
  // Runs OnUpdate; false when there is none.
  virtual bool Update();
  std::function<void(TObject*)> OnExecute, OnUpdate;

 protected:
  friend class TActionLink;
  // Tells every link of a change.
  void Change();
  std::vector<TActionLink*> links_;
};

class TCustomAction : public TBasicAction {
 public:
  explicit TCustomAction(TComponent* AOwner) : TBasicAction(AOwner) {}
  ~TCustomAction() override;
  AnsiString ClassName() const override { return "TCustomAction"; }
  const AnsiString& Caption() const { return caption_; }
  void SetCaption(const AnsiString& v);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool v);
  bool Checked() const { return checked_; }
  void SetChecked(bool v);
  bool Visible() const { return visible_; }
  void SetVisible(bool v);
  const AnsiString& Hint() const { return hint_; }
  void SetHint(const AnsiString& v);
  // The image of the action list's images; -1 none.
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int v);
  TCustomActionList* ActionList() const { return actionList_; }
  void SetActionList(TCustomActionList* v);

 private:
  AnsiString caption_, hint_;
  bool enabled_ = true, checked_ = false, visible_ = true;
  int imageIndex_ = -1;
  TCustomActionList* actionList_ = nullptr;
};

class TAction : public TCustomAction {
 public:
  using TCustomAction::TCustomAction;
  AnsiString ClassName() const override { return "TAction"; }
};

class TCustomActionList : public TComponent {
 public:
  explicit TCustomActionList(TComponent* AOwner) : TComponent(AOwner) {}
  ~TCustomActionList() override;
  AnsiString ClassName() const override { return "TCustomActionList"; }
  // The images of the actions' ImageIndex; a freed image list is forgotten.
  TCustomImageList* Images() const { return images_; }
  void SetImages(TCustomImageList* v);
  int ActionCount() const { return static_cast<int>(actions_.size()); }
  TCustomAction* Actions(int Index) const { return actions_.at(static_cast<size_t>(Index)); }

 private:
  friend class TCustomAction;
  void Notification(TComponent* AComponent, TOperation Operation) override;
  std::vector<TCustomAction*> actions_;
  TCustomImageList* images_ = nullptr;
};

class TActionList : public TCustomActionList {
 public:
  using TCustomActionList::TCustomActionList;
  AnsiString ClassName() const override { return "TActionList"; }
};

// Ties a client (a control) to an action: the client hears every change of the action and
// runs it on a click.
class TActionLink : public TObject {
 public:
  explicit TActionLink(TObject* Client) : client_(Client) {}
  ~TActionLink() override { SetAction(nullptr); }
  AnsiString ClassName() const override { return "TActionLink"; }
  TBasicAction* Action() const { return action_; }
  void SetAction(TBasicAction* v);
  TObject* Client() const { return client_; }
  virtual bool Execute() { return action_ && action_->Execute(); }
  // The action changed (also when it was set or freed).
  std::function<void(TBasicAction* Action)> OnChange;

 private:
  friend class TBasicAction;
  TObject* client_;
  TBasicAction* action_ = nullptr;
};
