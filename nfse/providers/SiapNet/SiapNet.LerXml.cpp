/*
 * Reads the addresses and the service block of a SiapNet answer into the NFSe object. Municipality
 * codes pass through CodigoMunicipioComDigito before they are used for a lookup, so names and
 * states come from the completed code. A group missing from the answer leaves its part of the NFSe
 * as it was.
 */
#include "SiapNet.LerXml.hpp"

#include "VexaDFeUtil.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.Strings.hpp"

namespace vexa {

// "431490" becomes "4314902". The result is accepted only as exactly seven digits, and an
// exception from the digit calculation is swallowed, so one odd code does not stop the reading of
// the whole invoice.
std::string CodigoMunicipioComDigito(const std::string& ACodigo) {
  const std::string codigo = Trim(ACodigo);
  if (codigo.empty()) return codigo;
  try {
    const std::string completo = GerarDigitoMunicipio(codigo);
    // What is no code (letters, an unknown state) is kept as the service wrote it.
    if (completo.size() == 7 && OnlyNumber(completo) == completo) return completo;
  } catch (const std::exception&) {
  }
  return codigo;
}

void TNFSeR_SiapNet200::LerEndereco(const TVexaXmlNode* ANode, TEndereco& AEndereco) {
  AEndereco.Endereco = LerStr(ANode, "Endereco");
  AEndereco.Numero = LerStr(ANode, "Numero");
  AEndereco.Complemento = LerStr(ANode, "Complemento");
  AEndereco.Bairro = LerStr(ANode, "Bairro");
  AEndereco.CodigoMunicipio = CodigoMunicipioComDigito(LerStr(ANode, "CodigoMunicipio"));
  AEndereco.UF = LerStr(ANode, "Uf");
  AEndereco.CEP = LerStr(ANode, "Cep");
  std::string uf;
  // The call returns the name and fills uf as a second result. A code that is not a number is
  // looked up as 0.
  AEndereco.xMunicipio = ObterNomeMunicipioUF(StrToIntDef(AEndereco.CodigoMunicipio, 0), uf);
  if (AEndereco.UF.empty()) AEndereco.UF = uf;
}

void TNFSeR_SiapNet200::LerEnderecoPrestadorServico(const TVexaXmlNode* ANode, const std::string& aTag) {
  const TVexaXmlNode* no = Filho(ANode, aTag.c_str());
  if (!no) return;
  TEndereco& e = NFSe->Prestador.Endereco;
  LerEndereco(no, e);
  e.CodigoPais = LerInt(no, "CodigoPais");
}

void TNFSeR_SiapNet200::LerEnderecoTomador(const TVexaXmlNode* ANode) {
  TEndereco& e = NFSe->Tomador.Endereco;
  if (const TVexaXmlNode* no = Filho(ANode, "Endereco")) LerEndereco(no, e);
  // Read after the domestic group so that the foreign street and country take precedence. A
  // country code of 2496 sets the state to "EX"; 0 or 1058 keeps the state read before.
  if (const TVexaXmlNode* ext = Filho(ANode, "EnderecoExterior")) {
    const std::string completo = LerStr(ext, "EnderecoCompletoExterior");
    if (!completo.empty()) e.Endereco = completo;
    e.CodigoPais = LerInt(ext, "CodigoPais");
    if (e.CodigoPais > 0 && e.CodigoPais != 1058) e.UF = "EX";
  }
}

void TNFSeR_SiapNet200::LerServico(const TVexaXmlNode* ANode) {
  const TVexaXmlNode* no = Filho(ANode, "Servico");
  if (!no) return;
  TNFSe& n = *NFSe;
  auto& s = n.Servico;
  auto& v = s.Valores;
  auto& prov = *FPAOwner();
  bool ok;

  // Must come first: IssRetido is looked for in the service group further down only if this call
  // left it at stNenhum, and the retentions and the total are worked out from the amounts read
  // here.
  LerValores(no);

  s.ItemListaServico = NormatizarItemListaServico(LerStr(no, "ItemListaServico"));
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  const std::string resp = LerStr(no, "ResponsavelRetencao");
  s.ResponsavelRetencao = resp.empty() ? rtNenhum : prov.StrToResponsavelRetencao(ok, resp);
  s.CodigoCnae = LerStr(no, "CodigoCnae");
  s.CodigoTributacaoMunicipio = LerStr(no, "CodigoTributacaoMunicipio");
  s.CodigoNBS = LerStr(no, "CodigoNbs");

  // Line breaks are restored before the list check, so that the check works on the restored text.
  s.Discriminacao = RestaurarQuebras(LerStr(no, "Discriminacao"));
  VerificarSeConteudoEhLista(s.Discriminacao);

  s.CodigoMunicipio = CodigoMunicipioComDigito(LerStr(no, "CodigoMunicipio"));
  s.MunicipioPrestacaoServico = NomeMunicipioUFCatalogo(StrToIntDef(s.CodigoMunicipio, 0));

  s.CodigoPais = LerInt(no, "CodigoPais");
  s.ExigibilidadeISS = prov.StrToExigibilidadeISS(ok, LerStr(no, "ExigibilidadeISS"));
  s.IdentifNaoExigibilidade = LerStr(no, "IdentifNaoExigibilidade");

  s.MunicipioIncidencia = StrToIntDef(CodigoMunicipioComDigito(LerStr(no, "MunicipioIncidencia")), 0);
  s.xMunicipioIncidencia = NomeMunicipioUFCatalogo(s.MunicipioIncidencia);
  s.NumeroProcesso = LerStr(no, "NumeroProcesso");

  if (v.IssRetido == stNenhum) v.IssRetido = prov.StrToSituacaoTributaria(ok, LerStr(no, "IssRetido"));

  // The retained ISS keeps ValorIss; the total leaves out the tourism fee.
  CalcularRetencoes(v, false);
  // Services of 1000.00 with discounts of 50.00 and 20.00 give 930.00; no retention enters the
  // formula.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
}

}  // namespace vexa
