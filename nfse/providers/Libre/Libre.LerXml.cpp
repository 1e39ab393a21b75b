/*
 * Fills the invoice's provider from two child elements of the same node, read independently, so a
 * missing one leaves its own fields untouched.
 */
#include "Libre.LerXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

void TNFSeR_Libre204::LerPrestadorServico(const TVexaXmlNode* ANode) {
  TDadosPrestador& p = NFSe->Prestador;
  if (const TVexaXmlNode* servico = Filho(ANode, "PrestadorServico")) {
    // A name that still holds an escaped ampersand after reading is stored with a plain one.
    p.RazaoSocial = FastStringReplace(LerStr(servico, "RazaoSocial"), "&amp;", "&", rfReplaceAll);
    p.NomeFantasia = LerStr(servico, "NomeFantasia");
    LerEnderecoPrestadorServico(servico, "Endereco");
    LerContatoPrestador(servico);
  }
  if (const TVexaXmlNode* prestador = Filho(ANode, "Prestador")) {
    if (const TVexaXmlNode* doc = Filho(prestador, "CpfCnpj")) {
      p.IdentificacaoPrestador.CpfCnpj = LerStr(doc, "Cnpj");
      // A CPF is read only when no CNPJ was found.
      if (p.IdentificacaoPrestador.CpfCnpj.empty()) p.IdentificacaoPrestador.CpfCnpj = LerStr(doc, "Cpf");
    }
    p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(prestador, "InscricaoMunicipal");
  }
}

}  // namespace vexa
