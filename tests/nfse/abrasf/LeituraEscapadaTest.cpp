// The ABRASF readers of both versions read escaped characters once: in an element of a
// well-formed NFS-e, and in an NFS-e carried whole as escaped text (decoded one level by
// the XML parser), with the namespace as default or with a prefix.
#include <gtest/gtest.h>

#include "../core/VexaNFSeXProviderTestSupport.hpp"
#include "ABRASFv1.LerXml.hpp"
#include "ABRASFv2.LerXml.hpp"
#include "TestRespostas.hpp"
#include "VexaDFe.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.XMLHTML.hpp"

namespace vexa {
namespace {
namespace QUORVANE_UNIDADE {
namespace {

template <class TLeitor>
void Ler(const std::string& xml, TNFSe& nfse) {
  TVexaDFe dfe;
  auto p = TVexaNFSeXProvider::Criar<teste::TProvedorTeste>(&dfe);
  auto r = TNFSeRClass::Criar<TLeitor>(p);
  r->NFSe = &nfse;
  r->Arquivo = xml;
  EXPECT_TRUE(r->LerXml());
  EXPECT_EQ(r->tpXML, txmlNFSe);
}

TEST(LeituraEscapada, BothVersionsReadEscapedTextOnce) {
  for (int versao : {1, 2}) {
    for (const std::string P : {"", "ns2:"}) {
      const std::string ns = versao == 1 ? "http://www.abrasf.org.br/ABRASF/arquivos/nfse.xsd"
                                         : "http://www.abrasf.org.br/nfse.xsd";
      std::string nfse = testsupport::CompNfseTeste("321", "15", versao, P, false);
      nfse.insert(1 + P.size() + 8, std::string(P.empty() ? " xmlns" : " xmlns:ns2") + "=\"" + ns + "\"");
      for (bool escapada : {false, true}) {
        SCOPED_TRACE("version " + std::to_string(versao) + (P.empty() ? ", default namespace" : ", prefixed") +
                     (escapada ? ", carried as escaped text" : ", as XML"));
        const std::string texto = escapada ? ParseText(nfse, false) : nfse;
        TNFSe n;
        if (versao == 1)
          Ler<TNFSeR_ABRASFv1>(texto, n);
        else
          Ler<TNFSeR_ABRASFv2>(texto, n);
        EXPECT_EQ(n.Numero, "321");
        EXPECT_EQ(n.Servico.Discriminacao, testsupport::kDiscriminacaoLida);
      }
    }
  }
}

}  // namespace
}  // namespace QUORVANE_UNIDADE
}  // namespace
}  // namespace vexa
