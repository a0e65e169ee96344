/*
 * Passes changes of an action on to its clients and keeps the pointers between actions, links and
 * lists in step on both sides. A setter stores a new value and calls Change, which runs OnChange
 * of the attached links; an equal value returns early without notice. SetAction and SetActionList
 * take the object out of the old partner's vector before entering it in the new one's. The
 * destructors rely on this: they detach the last entry until the vector is empty.
 */
#include "platform/vcl/ActnList.h"

#include <algorithm>

#include "platform/vcl/ImgList.h"

// ---- TBasicAction --------------------------------------------------------------------------------

TBasicAction::~TBasicAction() {
  // The clients forget a freed action.
  while (!links_.empty()) links_.back()->SetAction(nullptr);
}

bool TBasicAction::Execute() {
  if (!OnExecute) return false;
  OnExecute(this);
  return true;
}

bool TBasicAction::Update() {
  if (!OnUpdate) return false;
  OnUpdate(this);
  return true;
}

void TBasicAction::Change() {
  // A handler may call SetAction and so alter links_ during the loop, which would invalidate its
  // iterators; hence the copy.
  const std::vector<TActionLink*> links = links_;
  for (TActionLink* link : links)
    if (link->OnChange) link->OnChange(this);
}

// ---- TCustomAction / lists ------------------------------------------------------------------------

TCustomAction::~TCustomAction() { SetActionList(nullptr); }

void TCustomAction::SetCaption(const AnsiString& v) {
  if (v == caption_) return;
  caption_ = v;
  Change();
}

void TCustomAction::SetEnabled(bool v) {
  if (v == enabled_) return;
  enabled_ = v;
  Change();
}

void TCustomAction::SetChecked(bool v) {
  if (v == checked_) return;
  checked_ = v;
  Change();
}

void TCustomAction::SetVisible(bool v) {
  if (v == visible_) return;
  visible_ = v;
  Change();
}

void TCustomAction::SetHint(const AnsiString& v) {
  if (v == hint_) return;
  hint_ = v;
  Change();
}

void TCustomAction::SetImageIndex(int v) {
  if (v == imageIndex_) return;
  imageIndex_ = v;
  Change();
}

void TCustomAction::SetActionList(TCustomActionList* v) {
  if (v == actionList_) return;
  if (actionList_) {
    auto& list = actionList_->actions_;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
  }
  actionList_ = v;
  if (v) v->actions_.push_back(this);
  // Runs after both lists are updated, so a link's handler already sees the new ActionList().
  Change();
}

void TCustomActionList::SetImages(TCustomImageList* v) {
  if (v == images_) return;
  if (images_) images_->RemoveFreeNotification(this);
  images_ = v;
  if (v) v->FreeNotification(this);
}

void TCustomActionList::Notification(TComponent* c, TOperation op) {
  TComponent::Notification(c, op);
  if (op == opRemove && c == images_) images_ = nullptr;
}

TCustomActionList::~TCustomActionList() {
  while (!actions_.empty()) actions_.back()->SetActionList(nullptr);
}

// ---- TActionLink -----------------------------------------------------------------------------------

void TActionLink::SetAction(TBasicAction* v) {
  // Also keeps a link from being entered twice in links_.
  if (v == action_) return;
  if (action_) {
    auto& links = action_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  action_ = v;
  if (v) {
    v->links_.push_back(this);
    if (OnChange) OnChange(v);
  }
}
