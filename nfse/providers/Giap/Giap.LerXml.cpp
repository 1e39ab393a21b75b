/*
 * Fills an invoice from the family's own XML, group by group, and then works out the totals that
 * the document does not state. The text is classified before it is parsed, and each group reader
 * returns at once when its group is missing. Two orders matter: the NFS-e number is read before
 * the identifier made from it, and the item before the totals that need its value and rate. Fields
 * the layout has no element for are reset in the groups that are present, so that data from an
 * earlier load does not survive.
 */
#include "Giap.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

bool TNFSeR_Giap::LerXml() {
  PrepararLeitura("TNFSeR_Giap");
  // Decided on the raw text, so an RPS in this layout is also marked as an NFS-e; only the mark
  // differs, not the reading.
  tpXML = Arquivo.find("notaFiscal") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  // Kept in a named local for the whole read, because the group readers walk its nodes through
  // plain pointers.
  TDocumentoLido lido(*this);
  return LerXmlNfse(lido.Raiz());
}

bool TNFSeR_Giap::LerXmlNfse(const TVexaXmlNode* ANode) {
  // The layout has no cancellation mark, so every document read starts as normal.
  NFSe->SituacaoNfse = snNormal;
  LerDadosPrestador(Filho(ANode, "dadosPrestador"));
  // Uses the number just read above; an RPS without numeroNota gets an empty identifier.
  NFSe->InfID.ID = OnlyNumber(NFSe->Numero);
  LerDadosServico(Filho(ANode, "dadosServico"));
  LerDadosTomador(Filho(ANode, "dadosTomador"));
  LerDetalheServico(Filho(ANode, "detalheServico"));
  return true;
}

void TNFSeR_Giap::LerDadosPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  // The only date in the document, which therefore serves three fields.
  NFSe->DataEmissao = LerData(ANode, "dataEmissao", tcDatVcto);
  NFSe->DataEmissaoRps = NFSe->DataEmissao;
  NFSe->Competencia = NFSe->DataEmissao;
  NFSe->Numero = LerStr(ANode, "numeroNota");
  NFSe->IdentificacaoRps.Numero = LerStr(ANode, "numeroRps");
  // The layout carries no series, so one left from before is removed.
  NFSe->IdentificacaoRps.Serie.clear();
  NFSe->IdentificacaoRps.Tipo = trRPS;
  NFSe->NumeroLote = LerStr(ANode, "loteRps");
  NFSe->CodigoVerificacao = LerStr(ANode, "codigoVerificacao");
  NFSe->Link = LerLink(ANode, "link");
  NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "im");
}

// The address where the service is provided goes to the service, not to the provider's own
// address.
void TNFSeR_Giap::LerDadosServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TEndereco& e = NFSe->Servico.Endereco;
  e.Endereco = LerStr(ANode, "logradouro");
  e.Numero = LerStr(ANode, "numero");
  e.Bairro = LerStr(ANode, "bairro");
  e.Complemento = LerStr(ANode, "complemento");
  e.xMunicipio = LerStr(ANode, "cidade");
  e.UF = LerStr(ANode, "uf");
  e.CEP = LerStr(ANode, "cep");
  e.xPais = LerStr(ANode, "pais");
}

void TNFSeR_Giap::LerDadosTomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& t = NFSe->Tomador;
  t.RazaoSocial = LerStr(ANode, "nomeTomador");
  t.IdentificacaoTomador.InscricaoMunicipal.clear();
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "documento");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANode, "ie");
  TEndereco& e = t.Endereco;
  e.TipoLogradouro.clear();
  e.Endereco = LerStr(ANode, "logradouro");
  e.Numero = LerStr(ANode, "numero");
  e.Complemento = LerStr(ANode, "complemento");
  e.TipoBairro.clear();
  e.Bairro = LerStr(ANode, "bairro");
  // The layout gives the city by name only, so the code becomes "0" instead of keeping an old one.
  e.CodigoMunicipio = std::string("0");
  e.xMunicipio = LerStr(ANode, "cidade");
  e.UF = LerStr(ANode, "uf");
  e.CEP = LerStr(ANode, "cep");
  e.xPais = LerStr(ANode, "pais");
  t.Contato.Email = LerStr(ANode, "email");
  t.Contato.Telefone.clear();
}

void TNFSeR_Giap::LerDetalheServico(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TValores& v = NFSe->Servico.Valores;
  // A rate at this level counts only when there is no item, since LerItem overwrites it.
  v.Aliquota = LerDec(ANode, "Aliquota", tcDe3);
  v.ValorPis = LerDec(ANode, "pisPasep");
  v.ValorCofins = LerDec(ANode, "cofins");
  v.ValorInss = LerDec(ANode, "inss");
  v.ValorIr = LerDec(ANode, "ir");
  v.ValorCsll = LerDec(ANode, "csll");
  v.ValorDeducoes = LerDec(ANode, "deducaoMaterial");
  v.DescontoIncondicionado = LerDec(ANode, "descontoIncondicional");
  bool ok = false;
  // The ok flag is not examined: a missing or unknown code is read as stNormal, that is, not
  // withheld.
  v.IssRetido = FPAOwner()->StrToSituacaoTributaria(ok, LerStr(ANode, "issRetido"));
  // The layout gives the federal taxes as amounts, without their rates.
  v.AliquotaPis = v.AliquotaCofins = v.AliquotaInss = v.AliquotaIr = v.AliquotaCsll = 0;
  NFSe->OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "obs"));

  // Must come before the calculations below, which start from the service value and rate it reads.
  LerItem(Filho(ANode, "item"));

  // The document states neither the base, nor the ISS, nor the net amount: each by its
  // formula, told. A withheld ISS is the ISS; the federal amounts are withholdings too.
  v.BaseCalculo = BaseCalculada(v);
  AlertarValorCalculado("BaseCalculo", v.BaseCalculo, kComoBase);
  v.ValorIss = IssCalculado(v);
  AlertarValorCalculado("ValorIss", v.ValorIss, kComoIss);
  // For a service of 1000.00 at 5 percent with no deductions or discounts the ISS is 50.00. With
  // issRetido "1" the withheld amount is also 50.00, otherwise 0.
  v.ValorIssRetido = v.IssRetido == stRetencao ? v.ValorIss : 0;
  // Last, because the net amount depends on the withheld ISS set just above.
  TotalizarValores(v, false);
}

void TNFSeR_Giap::LerItem(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TDadosServico& s = NFSe->Servico;
  s.CodigoCnae = LerStr(ANode, "cnae");
  // Comes back as the writer left it, digits without the dot: "14.01" returns as "1401", and the
  // description is looked up with that form.
  s.ItemListaServico = LerStr(ANode, "codigo");
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.Discriminacao = RestaurarQuebras(LerStr(ANode, "descricao"));
  VerificarSeConteudoEhLista(s.Discriminacao);
  s.Valores.Aliquota = LerDec(ANode, "aliquota", tcDe3);
  s.Valores.ValorServicos = LerDec(ANode, "valor");
}

}  // namespace vexa
