// Provider classes of a family built as its own static library, as the real families
// are, to show that their registrations reach the program.
#pragma once

#include "../VexaNFSeXProviderTestSupport.hpp"

namespace vexa::teste {

class TVexaNFSeProviderBethaTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
};
class TVexaNFSeProviderBetha202Teste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
  void Configuracao() override;
};
class TVexaNFSeProviderTinusTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
};
class TVexaNFSeProviderAgiliTeste : public TProvedorTeste {
public:
  using TProvedorTeste::TProvedorTeste;
};

}  // namespace vexa::teste
