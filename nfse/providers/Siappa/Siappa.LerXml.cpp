/*
 * Turns the answer text of an issued Siappa invoice into the fields of the invoice object. LerXml
 * decides from the raw text whether it is an invoice at all, and only then passes the parsed root
 * to LerXmlNfse. That method fills the shared NFSe in place, so a field it does not read keeps the
 * value it had before.
 */
#include "Siappa.LerXml.hpp"

#include "VexaBase.hpp"
#include "VexaNFSeXClass.hpp"
#include "VexaNFSeXXmlFilhos.hpp"
#include "VexaUtil.DateTime.hpp"
#include "VexaUtil.Strings.hpp"
#include "VexaXmlDocument.hpp"

namespace vexa {

bool TNFSeR_Siappa::LerXml() {
  PrepararLeitura("TNFSeR_Siappa");
  // The mark is searched as plain, case-sensitive text anywhere in the file, before the tree is
  // looked at.
  tpXML = Arquivo.find("NFS_E_XML") != std::string::npos ? txmlNFSe : txmlRPS;
  TDocumentoLido doc(*this);
  if (tpXML == txmlRPS) return false;
  NFSe->tpXML = tpXML;
  LerXmlNfse(doc.Raiz());
  return true;
}

void TNFSeR_Siappa::LerXmlNfse(const TVexaXmlNode* ARaiz) {
  TNFSe& f = *NFSe;
  const TVexaXmlNode* cab = Filho(ARaiz, "cabecalho");
  f.Prestador.IdentificacaoPrestador.CpfCnpj = LerStr(cab, "Cab_CNPJ");
  // Without "cabecalho" the record is skipped, and only the issuer's CNPJ has been assigned.
  if (cab) {
    if (const TVexaXmlNode* r = Filho(Filho(ARaiz, "Detalhes_NFS_e"), "Reg_NFS_E")) {
      f.DataEmissao = EncodeDataHora(LerStr(r, "NFS_E_DATA_HORA_CAD"), "DD/MM/YYYY");
      f.Competencia = f.DataEmissao;
      f.Numero = LerStr(r, "NFS_E_NRO");
      f.SeriePrestacao = LerStr(r, "NFS_E_SERIE");
      f.CodigoVerificacao = LerStr(r, "NFS_E_COD_VALIDACAO");
      // Only the exact status "C" cancels; an absent or different status counts as a normal
      // invoice.
      f.SituacaoNfse = LerStr(r, "NFS_E_STATUS") == "C" ? snCancelado : snNormal;
      auto& t = f.Tomador;
      t.IdentificacaoTomador.CpfCnpj = LerStr(r, "NFS_E_TOM_CPF_CNPJ");
      t.RazaoSocial = LerStr(r, "NFS_E_TOM_NOME_RSO");
      t.Endereco.TipoLogradouro = LerStr(r, "NFS_E_TOM_END_TLG");
      t.Endereco.Endereco = LerStr(r, "NFS_E_TOM_END_LOG");
      t.Endereco.Numero = LerStr(r, "NFS_E_TOM_END_NRO");
      t.Endereco.Complemento = LerStr(r, "NFS_E_TOM_END_COM");
      t.Endereco.Bairro = LerStr(r, "NFS_E_TOM_END_BAI");
      t.Endereco.CEP = LerStr(r, "NFS_E_TOM_END_CEP");
      t.Endereco.xMunicipio = LerStr(r, "NFS_E_TOM_END_CID");
      t.Endereco.UF = LerStr(r, "NFS_E_TOM_END_UF");
      t.Endereco.xPais = LerStr(r, "NFS_E_TOM_PAIS_NOM");
      f.Servico.Discriminacao = RestaurarQuebras(LerStr(r, "NFS_E_DES_DET"));
      VerificarSeConteudoEhLista(f.Servico.Discriminacao);
      auto& v = f.Servico.Valores;
      v.ValorServicos = LerDec(r, "NFS_E_VLR_BRUTO");
      v.ValorIss = LerDec(r, "NFS_E_VLR_ISSQN");
      v.BaseCalculo = LerDec(r, "NFS_E_VLR_BASE_CALC");
      v.Aliquota = LerDec(r, "NFS_E_ALQ_APL");
      f.OutrasInformacoes = RestaurarQuebras(LerStr(r, "NFS_E_DES_RES"));
      // Neither discount is read here, so the total subtracts what the invoice already holds:
      // 100.00 with both at zero stays 100.00.
      v.ValorLiquidoNfse = v.ValorServicos;
      v.ValorTotalNotaFiscal = v.ValorServicos - v.DescontoCondicionado - v.DescontoIncondicionado;
    }
  }
  LerCampoLink();
}

}  // namespace vexa
