/*
 * Fills an invoice from the service's XML. LerXml classifies the raw text, walks from whichever
 * known element is the root down to NFSe, and hands that node to LerNFSe, which passes each group
 * to its own method. Those methods accept a null node and then leave their fields alone, so the
 * caller need not test for missing groups. They share the invoice behind NFSe, and their order
 * matters because the taker's group and the remaining data both set the service's municipality.
 */
#include "ISSCambe.LerXml.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXInterface.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

namespace {

// Accepts only a non-empty run of ASCII digits. LerCompetencia needs this strictness because atoi
// would take "12ab" as 12 and turn plain text into 0 without complaint.
bool Digitos(const std::string& s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace

TDateTime TNFSeR_ISSCambe::LerCompetencia(const std::string& AAno, const std::string& AMes) {
  const std::string ano = Trim(AAno);
  const std::string mesTexto = Trim(AMes);
  // Sizes are checked before conversion, which also keeps atoi within range. "2024" and "3" give 1
  // March 2024; "24" and "3", or "2024" and "13", give 0.
  if (!Digitos(ano) || ano.size() != 4 || !Digitos(mesTexto) || mesTexto.size() > 2) return 0;
  const int mes = std::atoi(mesTexto.c_str());
  if (mes < 1 || mes > 12) return 0;
  return EncodeDate(static_cast<uint16_t>(std::atoi(ano.c_str())), static_cast<uint16_t>(mes), 1);
}

bool TNFSeR_ISSCambe::LerXml() {
  PrepararLeitura("TNFSeR_ISSCambe");
  TDocumentoLido doc(*this);
  // The decision rests on the raw text, not on the parsed tree, so the mark counts wherever it
  // appears. The result is kept in the reader and copied to the invoice.
  tpXML = Arquivo.find("DadosNFSe") != std::string::npos ? txmlNFSe : txmlRPS;
  NFSe->tpXML = tpXML;
  if (tpXML == txmlRPS) return true;
  const TVexaXmlNode* n = doc.Raiz();
  static constexpr std::array<std::string_view, 4> kCaminho = {"ListaDadosNFSeInfo", "DadosNFSe", "EspelhoXML",
                                                               "NFSe"};
  // The steps below the root: all of them under the answer's own element.
  const auto raiz = std::find(kCaminho.begin(), kCaminho.end(), n->LocalName());
  // Starts one step after the root's own name. A root DadosNFSe is step 1, so the walk looks for
  // EspelhoXML and then NFSe; a root NFSe leaves no step and is read directly. A root outside the
  // path, such as the answer's wrapper, goes through all four steps.
  for (auto passo = raiz == kCaminho.end() ? kCaminho.begin() : raiz + 1; passo != kCaminho.end(); ++passo) {
    n = Filho(n, *passo);
    // An incomplete path is not a failure: the method still returns true, with no group read.
    if (!n) return true;
  }
  LerNFSe(n);
  return true;
}

void TNFSeR_ISSCambe::Configuracao() {
  TNFSeRClass::Configuracao();
  ElementosNota.push_back("DadosNFSe");
}

void TNFSeR_ISSCambe::LerNFSe(const TVexaXmlNode* ANode) {
  LerIdentificacaoNFSe(Filho(ANode, "identificacaoNFSe"));
  LerSubstituicaoNFSe(Filho(ANode, "substituicaoNFSe"));
  // Provider and taker sit one level deeper than the other groups, hence the extra test before
  // looking for their children.
  if (const TVexaXmlNode* dados = Filho(ANode, "dadosNFSe")) {
    LerDadosPrestador(Filho(dados, "dadosPrestador"));
    LerDadosTomador(Filho(dados, "dadosTomador"));
  }
  // Must stay after the taker's group, so that the place of service stated here replaces the
  // municipality taken from the taker's address.
  LerDemaisDados(Filho(ANode, "demaisDados"));
}

void TNFSeR_ISSCambe::LerIdentificacaoNFSe(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TNFSe& f = *NFSe;
  f.Numero = LerStr(ANode, "numero");
  f.CodigoVerificacao = LerStr(ANode, "codigoVerificacao");
  f.Link = LerLink(ANode, "linkImpressao");
  f.DataEmissao = LerData(ANode, "dataEmissao", tcDatHor);
  f.Competencia = LerCompetencia(LerStr(ANode, "anoCompetencia"), LerStr(ANode, "mesCompetencia"));
  // The moment of reading, not a value of the document, so reading the same file twice gives
  // different times.
  f.dhRecebimento = Agora();
  // Only the exact text "CANCELADA" cancels the note; an absent status or any other text leaves it
  // normal.
  f.SituacaoNfse = LerStr(ANode, "statusNFSe") == "CANCELADA" ? snCancelado : snNormal;
}

void TNFSeR_ISSCambe::LerSubstituicaoNFSe(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  // The two element names are nearly alike: NFSeSubstituta feeds the substituting note,
  // NFSeSubstituida the substituted one.
  NFSe->NfseSubstituidora = LerStr(ANode, "NFSeSubstituta");
  NFSe->NfseSubstituida = LerStr(ANode, "NFSeSubstituida");
}

void TNFSeR_ISSCambe::LerMunicipio(std::string_view AElemento, TEndereco& AEndereco) {
  // The name is always the catalogue's for the code read (none for a code it does not
  // know, never a town left from an earlier read); the UF the document states stays.
  std::string uf;
  // uf is filled by the lookup and used only if the address has none, so the document's own UF
  // wins.
  AEndereco.xMunicipio = NomeMunicipioLido(AElemento, AEndereco.CodigoMunicipio, uf);
  if (AEndereco.UF.empty()) AEndereco.UF = uf;
}

void TNFSeR_ISSCambe::LerDadosPrestador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& p = NFSe->Prestador;
  p.IdentificacaoPrestador.InscricaoMunicipal = LerStr(ANode, "prestadorCMC");
  p.IdentificacaoPrestador.CpfCnpj = LerStr(ANode, "prestadorCNPJ");
  p.RazaoSocial = LerStr(ANode, "prestadorRazaoSocial");
  p.NomeFantasia = LerStr(ANode, "prestadorNomeFantasia");
  p.Endereco.Endereco = LerStr(ANode, "prestadorLogradouro");
  p.Endereco.Numero = LerStr(ANode, "prestadorNumero");
  p.Endereco.Complemento = LerStr(ANode, "prestadorComplemento");
  p.Endereco.Bairro = LerStr(ANode, "prestadorBairro");
  p.Endereco.CEP = LerStr(ANode, "prestadorCEP");
  p.Endereco.CodigoMunicipio = LerStr(ANode, "prestadorMunicipio");
  p.Endereco.UF = LerStr(ANode, "prestadorUF");
  // Needs the municipality code and the UF already read: the first is the lookup key, the second
  // decides whether the catalogue's UF is used.
  LerMunicipio("prestadorMunicipio", p.Endereco);
  p.Contato.Telefone = LerStr(ANode, "prestadorTelefone");
  p.Contato.Email = LerStr(ANode, "prestadorEmail");
}

void TNFSeR_ISSCambe::LerDadosTomador(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  auto& t = NFSe->Tomador;
  bool ok = false;
  // Decoded with the same provider table as the writer's, so "3" gives tpPF.
  t.IdentificacaoTomador.Tipo = FPAOwner()->StrToTipoPessoa(ok, LerStr(ANode, "tipoTomador"));
  t.IdentificacaoTomador.CpfCnpj = LerStr(ANode, "tomadorCPFCNPJ");
  t.IdentificacaoTomador.InscricaoEstadual = LerStr(ANode, "tomadorInscricaoEstadual");
  t.IdentificacaoTomador.InscricaoMunicipal = LerStr(ANode, "tomadorCMC");
  t.RazaoSocial = LerStr(ANode, "tomadorRazaoSocial");
  t.Endereco.Endereco = LerStr(ANode, "tomadorLogradouro");
  t.Endereco.Numero = LerStr(ANode, "tomadorNumero");
  t.Endereco.Complemento = LerStr(ANode, "tomadorComplemento");
  t.Endereco.Bairro = LerStr(ANode, "tomadorBairro");
  t.Endereco.CEP = LerStr(ANode, "tomadorCEP");
  t.Endereco.CodigoMunicipio = LerStr(ANode, "tomadorMunicipio");
  t.Endereco.UF = LerStr(ANode, "tomadorUF");
  t.Endereco.CodigoPais = LerInt(ANode, "tomadorPais");
  LerMunicipio("tomadorMunicipio", t.Endereco);
  // A provisional value that remains only when the document has no demaisDados group; otherwise
  // municipioPrestacao replaces it.
  NFSe->Servico.CodigoMunicipio = t.Endereco.CodigoMunicipio;
  t.Contato.Email = LerStr(ANode, "tomadorEmail");
}

void TNFSeR_ISSCambe::LerDemaisDados(const TVexaXmlNode* ANode) {
  if (!ANode) return;
  TNFSe& f = *NFSe;
  auto& s = f.Servico;
  auto& v = s.Valores;
  f.OptanteSimplesNacional = LerStr(ANode, "optanteSimplesNacional") == "true" ? snSim : snNao;
  f.IncentivadorCultural = LerStr(ANode, "incentivoFiscal") == "true" ? snSim : snNao;
  // Normalized first, because the description on the next line is looked up by the normalized
  // code.
  s.ItemListaServico = NormatizarItemListaServico(LerStr(ANode, "servicoISS"));
  s.xItemListaServico = ItemListaServicoDescricao(s.ItemListaServico);
  s.Discriminacao = RestaurarQuebras(LerStr(ANode, "servicoDiscriminacao"));
  // Runs after the line breaks are restored, so the check sees the description in its final form.
  VerificarSeConteudoEhLista(s.Discriminacao);

  // servicoValor is the amount of the services; the net amount is valorLiquidoNFSe's,
  // in the NFS-e's values as in the service's.
  auto& vn = f.ValoresNfse;
  vn.ValorLiquidoNfse = LerDec(ANode, "valorLiquidoNFSe");
  vn.BaseCalculo = LerDec(ANode, "valorBaseCalculo");
  // The document's rate is taken as a fraction and kept as a percentage: 0.03 becomes 3.
  vn.Aliquota = LerDec(ANode, "aliquota") * 100;
  vn.ValorIss = LerDec(ANode, "valorISS");
  v.ValorDeducoes = LerDec(ANode, "valorDeducao");
  v.ValorServicos = LerDec(ANode, "servicoValor");
  v.BaseCalculo = vn.BaseCalculo;
  v.Aliquota = vn.Aliquota;
  v.ValorIss = vn.ValorIss;
  v.ValorIr = LerDec(ANode, "valorIR");
  v.ValorPis = LerDec(ANode, "valorPIS");
  v.ValorCofins = LerDec(ANode, "valorCOFINS");
  v.ValorCsll = LerDec(ANode, "valorCSLL");
  v.ValorInss = LerDec(ANode, "valorINSS");
  // Only the exact text "false" means not withheld; an absent element or any other text counts as
  // withheld.
  v.IssRetido = LerStr(ANode, "ISSRetido") == "false" ? stNormal : stRetencao;
  // Sums the five federal amounts, so it must follow their reading; ISS is not part of it. PIS
  // 6.50, COFINS 30, INSS 0, IR 15 and CSLL 10 give 61.50.
  v.RetencoesFederais = v.ValorPis + v.ValorCofins + v.ValorInss + v.ValorIr + v.ValorCsll;
  v.ValorLiquidoNfse = vn.ValorLiquidoNfse;
  // This reader does not load the discounts, so they count with the values the invoice already
  // holds. Deductions are not subtracted: services of 1000 without discounts give 1000.
  v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
  s.CodigoMunicipio = LerStr(ANode, "municipioPrestacao");
  // Reduced to digits before conversion; a text without digits gives 0.
  s.MunicipioIncidencia = std::atoi(OnlyNumber(LerStr(ANode, "municipioIncidencia")).c_str());
  f.OutrasInformacoes = RestaurarQuebras(LerStr(ANode, "outrasInformacoes"));
  bool ok = false;
  f.SituacaoTrib = FPAOwner()->StrToSituacaoTrib(ok, LerStr(ANode, "ISSDevido"));
  f.OrgaoGerador.CodigoMunicipio = LerStr(ANode, "municipioOrgaoGerador");
  f.OrgaoGerador.Uf = LerStr(ANode, "UFOrgaoGerador");
}

}  // namespace vexa
