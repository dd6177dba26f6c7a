/*
 * Keeps each component in its owner's list. Construction adds it to that list. Destruction first
 * destroys everything the component owns, newest first, and then removes it from its owner's list.
 * The layout hooks decline every property and event by default.
 */
#include "platform/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* Owner) : owner_(Owner) {
  if (owner_) owner_->components_.push_back(this);
}

TComponent::~TComponent() {
  DestroyComponents();
  if (owner_) owner_->Remove(this);
}

bool TComponent::ReadProperty(const platform::LayoutProperty&) { return false; }
bool TComponent::ReadEvent(const std::string&, const TNotifyEvent&) { return false; }
void TComponent::ResolveReferences(TComponent&) {}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    TComponent* last = components_.back();
    components_.pop_back();
    // The owner is cleared so the child's destructor does not call Remove on the list being
    // emptied.
    last->owner_ = nullptr;
    delete last;
  }
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (TComponent* c : components_) {
    if (c->name_ == name) return c;
  }
  return nullptr;
}

void TComponent::Remove(TComponent* child) {
  components_.erase(std::remove(components_.begin(), components_.end(), child), components_.end());
}
