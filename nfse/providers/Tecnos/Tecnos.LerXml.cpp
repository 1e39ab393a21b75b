/*
 * Reads a Tecnos NFS-e by letting the ABRASF version 2 reader do its work and then correcting or
 * adding to the same NFSe object. The order matters in both overrides: the corrections start from
 * what the base has stored, and run before it they would be overwritten or act on old values.
 */
#include "Tecnos.LerXml.hpp"

#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Base.hpp"

namespace vexa {

bool TNFSeR_Tecnos201::LerXmlNfse(const TVexaXmlNode* ANode) {
  const bool Result = TNFSeR_ABRASFv2::LerXmlNfse(ANode);
  // Turns the base's reading round: snSim becomes snNao and any other value becomes snSim. It has
  // to happen once per reading, since a second pass would turn the value back. It is done whatever
  // the base returned.
  NFSe->OptanteSimplesNacional = NFSe->OptanteSimplesNacional == snSim ? snNao : snSim;
  return Result;
}

void TNFSeR_Tecnos201::LerServico(const TVexaXmlNode* ANode) {
  TNFSeR_ABRASFv2::LerServico(ANode);
  if (ANode == nullptr) return;
  TNFSe& n = *NFSe;
  TValores& v = n.Servico.Valores;
  const TVexaXmlNode* servico = Filho(ANode, "Servico");
  const TVexaXmlNode* dados = Filho(servico, "tcDadosServico");
  // Takes "Valores" from inside "tcDadosServico" when that group is there, else directly from
  // "Servico", so both layouts are read.
  if (const TVexaXmlNode* valores = Filho(dados ? dados : servico, "Valores")) {
    // A base the NFS-e states stands, a 0 included; BaseCalculoCRS only in place of none.
    if (!DeclaradoNaNfse("BaseCalculo") && !ValorDeclarado(valores, "BaseCalculo")) {
      v.BaseCalculo = LerDec(valores, "BaseCalculoCRS");
      // Tells which element the base was taken from, so it comes after the value is read.
      ValorTomadoDeOutroElemento("Valores", "BaseCalculo", "Valores/BaseCalculoCRS", v.BaseCalculo);
    }
    v.IrrfIndenizacao = LerDec(valores, "IrrfIndenizacao");
  }

  // The tax-burden values are written in the base's text form (decimal comma).
  for (const auto& [tag, campo] : {std::pair{"PercentualCargaTributaria", &TNFSe::PercentualCargaTributaria},
                                   std::pair{"ValorCargaTributaria", &TNFSe::ValorCargaTributaria},
                                   std::pair{"PercentualCargaTributariaMunicipal",
                                             &TNFSe::PercentualCargaTributariaMunicipal},
                                   std::pair{"ValorCargaTributariaMunicipal", &TNFSe::ValorCargaTributariaMunicipal},
                                   std::pair{"PercentualCargaTributariaEstadual",
                                             &TNFSe::PercentualCargaTributariaEstadual},
                                   std::pair{"ValorCargaTributariaEstadual", &TNFSe::ValorCargaTributariaEstadual}})
    n.*campo = LerDec(ANode, tag);
  // From here on the elements are looked for under ANode itself, beside "Servico" and not inside
  // it.
  n.TipoNota = LerInt(ANode, "TipoNota");
  n.SiglaUF = LerStr(ANode, "SiglaUF");
  const std::string cidade = LerStr(ANode, "IdCidade");
  // The city is taken as the issuer's only when it differs from the service's municipality. An
  // empty or equal IdCidade leaves the issuer's address as it was, so a missing element erases
  // nothing.
  if (!cidade.empty() && cidade != n.Servico.CodigoMunicipio) n.Prestador.Endereco.CodigoMunicipio = cidade;
  n.EspecieDocumento = LerInt(ANode, "EspecieDocumento");
  n.SerieTalonario = LerInt(ANode, "SerieTalonario");
  n.FormaPagamento = LerInt(ANode, "FormaPagamento");
  n.NumeroParcelas = LerInt(ANode, "NumeroParcelas");
}

}  // namespace vexa
