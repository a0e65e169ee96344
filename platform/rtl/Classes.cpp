// The Classes unit: objects and persistent objects. The unit's other concerns stand in
// ClassesLists, ClassesComponents, ClassesCollections, ClassesStreams and ClassesStrings.
#include "platform/rtl/Classes.h"

#include "platform/rtl/ClassesShared.h"

using namespace classes_shared;

// ---- TObject, TPersistent ---------------------------------------------------------------

TObject::~TObject() = default;

void* TObject::operator new(std::size_t size) { return ::operator new(size); }
void TObject::operator delete(void* memory) { ::operator delete(memory); }

void TObject::operator delete(TObject* object, std::destroying_delete_t) {
  if (object == nullptr) return;
  void* memory = dynamic_cast<void*>(object);
  try {
    object->BeforeDestruction();
  } catch (...) {
    object->~TObject();
    ::operator delete(memory);
    throw;
  }
  object->~TObject();
  ::operator delete(memory);
}
AnsiString TObject::ClassName() const { return "TObject"; }

AnsiString TPersistent::ClassName() const { return "TPersistent"; }

void TPersistent::Assign(TPersistent* Source) {
  if (Source != nullptr)
    Source->AssignTo(this);
  else
    AssignError(nullptr);
}

TPersistent* TPersistent::GetOwner() const { return nullptr; }

void TPersistent::AssignTo(TPersistent* Dest) { Dest->AssignError(this); }

void TPersistent::AssignError(TPersistent* Source) {
  AnsiString source = Source != nullptr ? Source->ClassName() : AnsiString("nil");
  throw EConvertError(Fill2(kAssignError, source, ClassName()));
}
