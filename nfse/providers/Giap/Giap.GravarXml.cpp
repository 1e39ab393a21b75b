/*
 * Turns an invoice into XML for the two Giap layouts, as a tree of nodes that the document owns.
 * In the family's own layout the entry point checks its inputs, applies the settings, resets the
 * previous output and then appends four groups in a fixed order, the last one holding the single
 * service item. Layout 1.01 leaves an RPS to the ABRASF version 1 writer and builds only the
 * issued NFS-e here, mixing its own groups with inherited ones. The settings have to be applied
 * before any group is built, because the groups read the rate format and the occurrence limits
 * from members.
 */
#include "Giap.GravarXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXParametros.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// The digits of a code as a number; 0 for none.
long long Digitos(const std::string& ATexto) {
  // Punctuation goes first, so a dotted code is read as one number: "14.01" becomes "1401".
  const std::string d = OnlyNumber(ATexto);
  if (d.empty()) return 0;
  try {
    // Eighteen digits at most, since the largest such number is below the limit of long long
    // (about 9.22 x 10^18); a longer text is cut, not rejected. Leading zeros vanish and the base
    // is decimal: "01.07" gives 107.
    return std::stoll(d.substr(0, 18));
  } catch (const std::exception&) {
    return 0;
  }
}

}  // namespace

// The base goes first so that the rate format chosen here is the one that stays. GerarXml runs
// this for each document, so a changed parameter takes effect from the next one.
void TNFSeW_Giap::Configuracao() {
  TNFSeWClass::Configuracao();
  FormatoAliq = tcDe2;
  // The provider is tested here because settings can be applied without one, although GerarXml
  // refuses that. A rate of 2.5 is written 2.50, or 2.5000 with the parameter; the amounts keep
  // two decimals either way.
  if (FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("Aliquota4Casas")) FormatoAliq = tcDe4;
}

bool TNFSeW_Giap::GerarXml() {
  // The group builders use both pointers without testing them again, so this is the one place
  // where a missing one is caught.
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Giap.GerarXml: NFSe ou provedor não informado");
  Configuracao();
  // Set after Configuracao, so that nothing done there can change the decimal separator back.
  Opcoes().DecimalChar = '.';
  // Alerts and tree from an earlier run are dropped, which lets one writer produce several
  // documents.
  ListaDeAlertas.clear();
  Document().Clear();
  // The document owns the root; raiz is only a borrowed pointer for appending the groups.
  TVexaXmlNode* raiz = Document().SetRootElement(CreateElement("notaFiscal"));
  // The identifier is kept on the invoice and not written to the XML. Number "0012" with series
  // "A" gives "0012A"; reading an issued document later replaces it with the digits of the NFS-e
  // number.
  NFSe->InfID.ID = OnlyNumber(NFSe->IdentificacaoRps.Numero) + NFSe->IdentificacaoRps.Serie;
  raiz->AppendChild(GerarDadosPrestador());
  raiz->AppendChild(GerarDadosServico());
  raiz->AppendChild(GerarDadosTomador());
  raiz->AppendChild(GerarDetalheServico());
  return true;
}

// The sixth argument of AddNode decides what happens to an empty value: with 1 the element is
// written anyway, with 0 it is left out. The same holds for the other groups.
std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDadosPrestador() {
  auto n = CreateElement("dadosPrestador");
  // The RPS date goes out here, and the reader copies this single date into the issue date, the
  // RPS date and the competence.
  n->AppendChild(AddNode(tcDatVcto, "#1", "dataEmissao", 1, 21, 1, TVexaVariant::FromDateTime(NFSe->DataEmissaoRps), ""));
  n->AppendChild(AddNode(tcStr, "#1", "im", 1, 11, 1, NFSe->Prestador.IdentificacaoPrestador.InscricaoMunicipal, ""));
  // Written as a number, so "000123" leaves as 123 and an empty one as 0. The answer's RPS number
  // is later compared as text with what is written here.
  n->AppendChild(AddNode(tcInt64, "#1", "numeroRps", 1, 11, 1, Digitos(NFSe->IdentificacaoRps.Numero), ""));
  n->AppendChild(AddNode(tcStr, "#1", "loteRps", 1, 11, 0, NFSe->NumeroLote, ""));
  // This and the next two are empty when an RPS is first sent. The provider fills them from the
  // answer and runs the writer again, which turns the same layout into the local NFS-e.
  n->AppendChild(AddNode(tcStr, "#1", "numeroNota", 1, 11, 0, NFSe->Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "codigoVerificacao", 1, 11, 0, NFSe->CodigoVerificacao, ""));
  n->AppendChild(AddNode(tcStr, "#1", "link", 1, 11, 0, NFSe->Link, ""));
  return n;
}

// The tags follow alphabetical order. The postal code goes out as stored, and its limit of 9
// leaves room for eight digits and a hyphen.
std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDadosServico() {
  const TEndereco& e = NFSe->Servico.Endereco;
  auto n = CreateElement("dadosServico");
  n->AppendChild(AddNode(tcStr, "#1", "bairro", 1, 25, 1, e.Bairro, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cep", 1, 9, 1, e.CEP, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cidade", 1, 30, 1, e.xMunicipio, ""));
  n->AppendChild(AddNode(tcStr, "#1", "complemento", 1, 30, 0, e.Complemento, ""));
  n->AppendChild(AddNode(tcStr, "#1", "logradouro", 1, 50, 1, e.Endereco, ""));
  n->AppendChild(AddNode(tcStr, "#1", "numero", 1, 10, 1, e.Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "pais", 1, 9, 1, e.xPais, ""));
  n->AppendChild(AddNode(tcStr, "#1", "uf", 1, 2, 1, e.UF, ""));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDadosTomador() {
  const auto& t = NFSe->Tomador;
  const TEndereco& e = t.Endereco;
  // Stripped before use because tipoDoc depends on the length: a CPF with its punctuation has 14
  // characters and would be taken for a company, while its digits are 11.
  const std::string documento = OnlyNumber(t.IdentificacaoTomador.CpfCnpj);
  auto n = CreateElement("dadosTomador");
  n->AppendChild(AddNode(tcStr, "#1", "bairro", 1, 25, 1, e.Bairro, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cep", 1, 9, 1, e.CEP, ""));
  n->AppendChild(AddNode(tcStr, "#1", "cidade", 1, 50, 1, e.xMunicipio, ""));
  n->AppendChild(AddNode(tcStr, "#1", "complemento", 1, 30, 0, e.Complemento, ""));
  n->AppendChild(AddNode(tcStr, "#1", "documento", 1, 14, 1, documento, ""));
  n->AppendChild(AddNode(tcStr, "#1", "email", 1, 14, 1, t.Contato.Email, ""));
  n->AppendChild(AddNode(tcStr, "#1", "ie", 1, 14, 0, OnlyNumber(t.IdentificacaoTomador.InscricaoEstadual), ""));
  n->AppendChild(AddNode(tcStr, "#1", "logradouro", 1, 50, 1, e.Endereco, ""));
  n->AppendChild(AddNode(tcStr, "#1", "nomeTomador", 1, 120, 1, t.RazaoSocial, ""));
  n->AppendChild(AddNode(tcStr, "#1", "numero", 1, 10, 1, e.Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "pais", 1, 9, 1, e.xPais, ""));
  // A 14-digit CNPJ gives "J", and so does an empty document.
  n->AppendChild(AddNode(tcStr, "#1", "tipoDoc", 1, 1, 1, documento.size() == 11 ? "F" : "J", ""));
  n->AppendChild(AddNode(tcStr, "#1", "uf", 1, 2, 1, e.UF, ""));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarDetalheServico() {
  const TValores& v = NFSe->Servico.Valores;
  auto n = CreateElement("detalheServico");
  n->AppendChild(AddNode(tcDe2, "#1", "cofins", 1, 15, 1, v.ValorCofins, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "csll", 1, 15, 1, v.ValorCsll, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "deducaoMaterial", 1, 15, 1, v.ValorDeducoes, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "descontoIncondicional", 1, 15, 1, v.DescontoIncondicionado, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "inss", 1, 15, 1, v.ValorInss, ""));
  n->AppendChild(AddNode(tcDe2, "#1", "ir", 1, 15, 1, v.ValorIr, ""));
  // The provider's code is "1" for withheld and "0" for normal. Any other state gives an empty
  // text, still written because the element is mandatory.
  n->AppendChild(
      AddNode(tcStr, "#1", "issRetido", 1, 1, 1, FPAOwner()->SituacaoTributariaToStr(v.IssRetido), ""));
  n->AppendChild(GerarItem());
  n->AppendChild(AddNode(tcStr, "#1", "obs", 1, 4000, 1, TrocarQuebraDeLinha(NFSe->OutrasInformacoes), "", false));
  n->AppendChild(AddNode(tcDe2, "#1", "pisPasep", 1, 15, 1, v.ValorPis, ""));
  return n;
}

// Each document carries exactly one item, built from the invoice's service as a whole. It uses the
// rate format that Configuracao chose.
std::unique_ptr<TVexaXmlNode> TNFSeW_Giap::GerarItem() {
  const TDadosServico& s = NFSe->Servico;
  auto n = CreateElement("item");
  n->AppendChild(AddNode(FormatoAliq, "#1", "aliquota", 1, 15, 1, s.Valores.Aliquota, ""));
  // Digitos returns 0 for a missing CNAE, and with occurrence 0 that value leaves the element out.
  n->AppendChild(AddNode(tcInt, "#1", "cnae", 1, 8, 0, Digitos(s.CodigoCnae), ""));
  // "7.02" is written as 702 and "14.01" as 1401, within the four digits allowed. The dot is not
  // recoverable from the number alone.
  n->AppendChild(AddNode(tcInt, "#1", "codigo", 1, 4, 1, Digitos(s.ItemListaServico), ""));
  n->AppendChild(AddNode(tcStr, "#1", "descricao", 1, 4000, 1, TrocarQuebraDeLinha(s.Discriminacao), "", false));
  n->AppendChild(AddNode(tcDe2, "#1", "valor", 1, 15, 1, s.Valores.ValorServicos, ""));
  return n;
}

// ---------------------------------------------------------------------------------------
// Layout 1.01

void TNFSeW_Giap101::Configuracao() {
  // The version 1 defaults are loaded first; the lines below replace some of them and would be
  // lost in the opposite order.
  TNFSeW_ABRASFv1::Configuracao();
  // These limits are int members of the base, visited by address. The value 1 makes a zero amount
  // appear as an element instead of being omitted.
  for (int* sempre :
       {&NrOcorrValorPis, &NrOcorrValorCofins, &NrOcorrValorInss, &NrOcorrValorIr, &NrOcorrValorCsll, &NrOcorrValorIss})
    *sempre = 1;
  // Dividing is the default, also when there is no provider: a stored rate of 5 is written as
  // 0.05, and as 5 when the parameter is present.
  DivAliq100 = !(FPAOwner() && FPAOwner()->GetConfigGeral().Params().TemParametro("NaoDividir100"));
  // The same prefix the provider's configuration gives to the types namespace; the two have to
  // agree for the prefix to resolve.
  PrefixoPadrao = "ns4";
  GerarTagTomadorMesmoVazia = true;
}

bool TNFSeW_Giap101::GerarXml() {
  if (!NFSe || !FPAOwner()) throw EVexaNFSeException("TNFSeW_Giap101.GerarXml: NFSe ou provedor não informado");
  // Placed ahead of the branch because both kinds of document carry the rate.
  if (NFSe->OptanteSimplesNacional == snSim) NrOcorrAliquota = 1;
  // Anything not marked txmlNFSe is treated as an RPS. The provider sets that mark once the answer
  // confirms the issue, and so switches the output to CompNfse.
  if (NFSe->tpXML != txmlNFSe) return TNFSeW_ABRASFv1::GerarXml();
  ListaDeAlertas.clear();
  Document().Clear();
  TVexaXmlNode* comp = Document().SetRootElement(CreateElement("CompNfse"));
  auto nfse = CreateElement("Nfse");
  nfse->AppendChild(GerarInfNfse());
  comp->AppendChild(std::move(nfse));
  return true;
}

// Combines fields written here with inherited groups such as the service, the taker and the
// construction data. Occurrence limits come from inherited members where one exists, so the
// family's settings decide whether an empty element appears.
std::unique_ptr<TVexaXmlNode> TNFSeW_Giap101::GerarInfNfse() {
  auto n = CreateElement("InfNfse");
  const auto emissao = TVexaVariant::FromDateTime(NFSe->DataEmissao);
  n->AppendChild(AddNode(tcStr, "#1", "Numero", 1, 15, 1, NFSe->Numero, ""));
  n->AppendChild(AddNode(tcStr, "#1", "CodigoVerificacao", 1, 15, 1, NFSe->CodigoVerificacao, ""));
  n->AppendChild(AddNode(FormatoEmissao, "#4", "DataEmissao", 19, 19, 1, emissao, "Data e Hora de Emissão"));
  n->AppendChild(GerarIdentificacaoRPS());
  n->AppendChild(AddNode(FormatoEmissao, "#4", "DataEmissaoRps", 19, 19, 1, emissao, "Data e Hora de Emissão"));
  n->AppendChild(AddNode(tcStr, "#5", "NaturezaOperacao", 1, 3, NrOcorrNaturezaOperacao,
                         NaturezaOperacaoToStr(NFSe->NaturezaOperacao), "Indicador de Natureza de Operação"));
  n->AppendChild(AddNode(tcStr, "#7", "OptanteSimplesNacional", 1, 1, NrOcorrOptanteSN,
                         FPAOwner()->SimNaoToStr(NFSe->OptanteSimplesNacional),
                         "Indicador do Optante pelo Simples Nacional"));
  n->AppendChild(AddNode(tcStr, "#8", "IncentivadorCultural", 1, 1, NrOcorrIncentCult,
                         FPAOwner()->SimNaoToStr(NFSe->IncentivadorCultural), "Indicador de Incentivador Cultural"));
  n->AppendChild(AddNode(FormatoEmissao, "#4", "Competencia", 19, 19, 1, TVexaVariant::FromDateTime(NFSe->Competencia),
                         "Data e Hora de Emissão"));
  n->AppendChild(GerarServico());
  n->AppendChild(GerarPrestadorServico());
  n->AppendChild(GerarTomador());
  // The builder returns no node when the invoice has no issuing body, and the group is then
  // absent.
  n->AppendChild(GerarOrgaoGerador());
  n->AppendChild(GerarConstrucaoCivil());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap101::GerarPrestadorServico() {
  const auto& p = NFSe->Prestador;
  auto n = CreateElement("PrestadorServico");
  n->AppendChild(GerarIdenticacaoPrestador());
  n->AppendChild(AddNode(tcStr, "#1", "RazaoSocial", 1, 60, 1, p.RazaoSocial, ""));
  n->AppendChild(AddNode(tcStr, "#1", "NomeFantasia", 1, 60, 1, p.NomeFantasia, ""));
  n->AppendChild(GerarEnderecoPrestador());
  n->AppendChild(GerarContatoPrestador());
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap101::GerarIdenticacaoPrestador() {
  const auto& id = NFSe->Prestador.IdentificacaoPrestador;
  auto n = CreateElement("IdentificacaoPrestador");
  // Without a document number the whole CPF/CNPJ group is skipped, so no empty group is left
  // behind.
  if (!id.CpfCnpj.empty()) n->AppendChild(GerarCPFCNPJ(id.CpfCnpj));
  // The occurrence limit is the one used for the taker, so changing it affects the provider's
  // registration here as well. The complement, telephone and e-mail below share the taker's limits
  // in the same way.
  n->AppendChild(AddNode(tcStr, "#37", "InscricaoMunicipal", 1, 15, NrOcorrInscMunTomador, id.InscricaoMunicipal,
                         "Inscrição Municipal"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap101::GerarEnderecoPrestador() {
  const TEndereco& e = NFSe->Prestador.Endereco;
  auto n = CreateElement("Endereco");
  n->AppendChild(AddNode(tcStr, "#39", "Endereco", 1, 125, 0, e.Endereco, "Logradouro"));
  n->AppendChild(AddNode(tcStr, "#40", "Numero", 1, 10, 0, e.Numero, "Número do Logradouro"));
  n->AppendChild(AddNode(tcStr, "#41", "Complemento", 1, 60, NrOcorrComplTomador, e.Complemento, "Complemento"));
  n->AppendChild(AddNode(tcStr, "#42", "Bairro", 1, 60, 0, e.Bairro, "Bairro"));
  // City code and postal code have fixed lengths of 7 and 8, hence the digits only: "12345-678"
  // would be nine characters.
  n->AppendChild(
      AddNode(tcStr, "#43", "CodigoMunicipio", 7, 7, 0, OnlyNumber(e.CodigoMunicipio), "Código IBGE do município"));
  n->AppendChild(AddNode(tcStr, "#44", "Uf", 2, 2, 0, e.UF, "Sigla da UF"));
  n->AppendChild(AddNode(tcStr, "#45", "Cep", 8, 8, 0, OnlyNumber(e.CEP), "CEP"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap101::GerarContatoPrestador() {
  const auto& c = NFSe->Prestador.Contato;
  // One filled field is enough to produce the group; only when both are empty is there no node.
  if (c.Telefone.empty() && c.Email.empty()) return nullptr;
  auto n = CreateElement("Contato");
  n->AppendChild(
      AddNode(tcStr, "#46", "Telefone", 1, 11, NrOcorrFoneTomador, OnlyNumber(c.Telefone), "Telefone"));
  n->AppendChild(AddNode(tcStr, "#47", "Email", 1, 80, NrOcorrEmailTomador, c.Email, "Endereço de E-mail"));
  return n;
}

std::unique_ptr<TVexaXmlNode> TNFSeW_Giap101::GerarOrgaoGerador() {
  const auto& o = NFSe->OrgaoGerador;
  // With just one of the two filled the group is still written with both elements, since both are
  // mandatory inside it.
  if (o.CodigoMunicipio.empty() && o.Uf.empty()) return nullptr;
  auto n = CreateElement("OrgaoGerador");
  n->AppendChild(
      AddNode(tcStr, "#43", "CodigoMunicipio", 7, 7, 1, o.CodigoMunicipio, "Código IBGE do município"));
  n->AppendChild(AddNode(tcStr, "#44", "Uf", 2, 2, 1, o.Uf, "Sigla da UF"));
  return n;
}

}  // namespace vexa
